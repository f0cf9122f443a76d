// The screen saver's link to KWin: it prefers ext-idle-notify-v1 (KWin
// offers it beside KDE's older idle protocol), hears idleness after the
// timeout and the input that ends it.
#include <functional>

#include "kwin_fixture.h"
#include "live/wayland/WaylandSession.h"

namespace umbra::test {
namespace {

class KwinSession : public KwinTest {
 protected:
  void SetUp() override {
    KwinTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fEnv = std::make_unique<ScopedEnv>(Kwin().ClientEnv());
  }
  void TearDown() override { fEnv.reset(); }

  std::unique_ptr<ScopedEnv> fEnv;
};

const auto kIdle = [](const SaverSession::Events& e) { return e.idle; };
const auto kInput = [](const SaverSession::Events& e) { return e.input; };

TEST_F(KwinSession, ExtIdleNotifySaysIdleAfterTheTimeoutAndInputEndsIt) {
  WaylandSession session([] {});
  EXPECT_STREQ(session.IdleProtocol(), "ext-idle-notify-v1");
  // Each way a person comes back: a key, the pointer moved.
  const std::pair<const char*, std::function<int()>> inputs[] = {
      {"a key", [] { return Kwin().PressKey(); }},
      {"a pointer move", [] { return Kwin().MovePointerFar(); }},
  };
  for (const auto& [what, give] : inputs) {
    SCOPED_TRACE(what);
    session.SetIdleTimeout(2000);
    const auto start = SteadyClock::now();
    ASSERT_TRUE(wait_for_events(session, 4s, kIdle)) << "KWin never said the session is idle";
    EXPECT_GE(SteadyClock::now() - start, 1800ms);
    EXPECT_GE(session.IdleMillis(), 2000);
    session.ShowCover();
    EXPECT_TRUE(WaitForColour(0, 0, 0, 2s)) << "no black cover";
    ASSERT_EQ(give(), 0);
    ASSERT_TRUE(wait_for_events(session, 2s, kInput)) << "input did not come back";
    EXPECT_EQ(session.IdleMillis(), 0);
    session.HideCover();
    EXPECT_TRUE(WaitForColour(0x20, 0x40, 0x60, 2s)) << "the cover stayed";
  }
}

}  // namespace
}  // namespace umbra::test
