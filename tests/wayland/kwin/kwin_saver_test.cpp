// `umbra saver` on KWin, as in a KDE Plasma session: the compositor's
// ext-idle-notify starts it and input ends it.
#include <signal.h>

#include "kwin_fixture.h"
#include "private_bus.h"
#include "settings/SaverSettings.h"

namespace umbra::test {
namespace {

class KwinSaver : public KwinTest {
 protected:
  void SetUp() override {
    KwinTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fBus = std::make_unique<PrivateBus>();
    if (!fBus->Started()) GTEST_SKIP() << "dbus-daemon would not start";
    std::string error;
    ASSERT_TRUE(update_saver_settings(ConfigDir(), {"timeout=2s", "modules=Probe", "fade=0s"}, &error)) << error;
  }

  std::map<std::string, std::string> SaverEnv() const {
    return Env({{"DBUS_SESSION_BUS_ADDRESS", fBus->address()},
                // No logind of the machine's holds the saver off.
                {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (fConfig / "no-system-bus").string()}});
  }

  // Ends the service as its unit does.
  static Outcome End(UmbraProcess& saver) {
    saver.Signal(SIGTERM);
    const std::optional<Outcome> ended = saver.Wait(5s);
    EXPECT_TRUE(ended) << "the saver did not end on SIGTERM";
    return ended.value_or(Outcome{});
  }

  std::unique_ptr<PrivateBus> fBus;
};

TEST_F(KwinSaver, ActivatesAfterTheIdleTimeoutAndInputEndsIt) {
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "waiting", 1, 5s)) << saver.Out();
  const auto start = SteadyClock::now();
  ASSERT_TRUE(wait_for_line(saver, "active", 1, 5s)) << saver.Out();
  EXPECT_GE(SteadyClock::now() - start, 1500ms);
  EXPECT_TRUE(WaitForColour(0, 0, 64, 5s)) << "no module shown";
  ASSERT_EQ(Kwin().PressKey(), 0);
  EXPECT_TRUE(wait_for_line(saver, "waiting", 2, 2s)) << saver.Out();
  EXPECT_TRUE(WaitForColour(0x20, 0x40, 0x60, 3s)) << "the desktop did not come back";
  EXPECT_EQ(End(saver).status, 143);
}

}  // namespace
}  // namespace umbra::test
