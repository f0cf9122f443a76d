// The screen saver's link to a Wayland compositor, on a headless sway: its
// idle notices (KDE's idle protocol, all Debian 12's sway offers), the
// inhibitors that hold them off, the black cover, the outputs' power.
#include "live/wayland/WaylandSession.h"
#include "wayland_fixture.h"

namespace umbra::test {
namespace {

class WaylandSessionTest : public WaylandTest {
 protected:
  void SetUp() override {
    WaylandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fEnv = std::make_unique<ScopedEnv>(fSway->ClientEnv());
  }
  void TearDown() override { fEnv.reset(); }

  std::unique_ptr<ScopedEnv> fEnv;
};

const auto kIdle = [](const SaverSession::Events& e) { return e.idle; };
const auto kInput = [](const SaverSession::Events& e) { return e.input; };

TEST_F(WaylandSessionTest, IdleAfterTheTimeoutThenInputEndsTheCover) {
  WaylandSession session([] {});
  EXPECT_STREQ(session.IdleProtocol(), "org_kde_kwin_idle");
  session.SetIdleTimeout(2000);
  const auto start = SteadyClock::now();
  ASSERT_TRUE(wait_for_events(session, 4s, kIdle)) << "the compositor never said the session is idle";
  EXPECT_GE(SteadyClock::now() - start, 1800ms);
  EXPECT_GE(session.IdleMillis(), 2000);
  session.ShowCover();
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 0, 2s)) << "no black cover";
  ASSERT_EQ(fSway->Type("x"), 0);
  ASSERT_TRUE(wait_for_events(session, 2s, kInput)) << "input did not come back";
  EXPECT_EQ(session.IdleMillis(), 0);
  session.HideCover();
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 2s)) << "the cover stayed";
}

TEST_F(WaylandSessionTest, AnIdleInhibitorKeepsTheSessionAwakeUntilItLetsGo) {
  WaylandSession session([] {});
  session.SetIdleTimeout(1500);
  {
    HeadlessCompositor::Inhibitor inhibitor(*fSway);
    ASSERT_TRUE(inhibitor.Holding());
    EXPECT_FALSE(wait_for_events(session, 3s, kIdle)) << "idle while an inhibitor held";
  }
  EXPECT_TRUE(wait_for_events(session, 4s, kIdle)) << "not idle after the inhibitor let go";
}

TEST_F(WaylandSessionTest, TheCompositorGoingAwayIsTold) {
  // The saver's onGone says so, and the program ends after it; here it
  // throws instead, so that the test goes on.
  struct Gone {};
  WaylandSession session([] { throw Gone{}; });
  fSway->Kill();
  EXPECT_THROW(
      {
        for (int i = 0; i < 100; ++i) {
          session.TakeEvents();
          std::this_thread::sleep_for(20ms);
        }
      },
      Gone);
}

}  // namespace
}  // namespace umbra::test
