// `umbra saver` on KWin, as in a KDE Plasma session: the compositor's
// ext-idle-notify starts it, input ends it, and beside the desktop's own
// owner of org.freedesktop.ScreenSaver it runs on the compositor's idle.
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

TEST_F(KwinSaver, BesideTheDesktopsOwnSaverItRunsOnTheCompositorsIdle) {
  BusClient desktop(fBus->address());
  ASSERT_TRUE(desktop.ok());
  ASSERT_TRUE(desktop.Own("org.freedesktop.ScreenSaver"));
  std::string self = read_file("/proc/self/comm");
  while (!self.empty() && self.back() == '\n') self.pop_back();

  // Started by hand: one line naming the owner, and the compositor's idle
  // starts it and input ends it as without the owner.
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "active", 1, 7s)) << saver.Out();
  ASSERT_EQ(Kwin().MovePointerFar(), 0);
  EXPECT_TRUE(wait_for_line(saver, "waiting", 2, 2s)) << saver.Out();
  const Outcome ended = End(saver);
  const std::string line = "umbra: " + self + " (";
  ASSERT_NE(ended.err.find(line), std::string::npos) << ended.err;
  EXPECT_EQ(ended.err.find(line), ended.err.rfind(line)) << "said more than once: " << ended.err;
  EXPECT_NE(ended.err.find("owns org.freedesktop.ScreenSaver on the session bus; the saver runs on the Wayland "
                           "compositor's idle, which honours the desktop's own inhibitions"),
            std::string::npos)
      << ended.err;

  // As the unit and the autostart entry start it: it gives way, on Wayland
  // as on X11, in one line and with status 0.
  const Outcome session = run_umbra({"saver", "--from-session"}, SaverEnv());
  EXPECT_EQ(session.status, 0) << session.err;
  ASSERT_EQ(session.ErrLines().size(), 1u) << session.err;
  EXPECT_NE(session.err.find(self + " (:"), std::string::npos) << session.err;
  EXPECT_NE(session.err.find("owns org.freedesktop.ScreenSaver"), std::string::npos) << session.err;
}

}  // namespace
}  // namespace umbra::test
