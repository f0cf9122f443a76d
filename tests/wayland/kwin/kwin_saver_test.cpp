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

// A KWin of its own, since it ends: the saver says so once and ends.
TEST_F(KwinSaver, KwinGoingAwayEndsItInOneLine) {
  HeadlessCompositor own(HeadlessCompositor::Kind::kKwin);
  ASSERT_TRUE(own.Started()) << own.Log();
  std::map<std::string, std::string> env = SaverEnv();
  for (const auto& [k, v] : own.ClientEnv()) env[k] = v;
  UmbraProcess saver({"saver"}, env);
  ASSERT_TRUE(wait_for_line(saver, "waiting", 1, 5s)) << saver.Out();
  own.Kill();
  const std::optional<Outcome> ended = saver.Wait(3s);
  ASSERT_TRUE(ended) << "the saver went on without its compositor";
  EXPECT_EQ(ended->status, 1);
  EXPECT_EQ(ended->err, "umbra: the Wayland compositor went away; the saver ends\n");
}

// KWin has no wlr-output-power-management (only KDE's own DPMS protocol):
// blanking is the black cover.
TEST_F(KwinSaver, BlankingWithoutOutputPowerIsTheBlackCover) {
  std::string error;
  ASSERT_TRUE(update_saver_settings(ConfigDir(), {"blank_after=1s"}, &error)) << error;
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "active", 1, 7s)) << saver.Out();
  ASSERT_TRUE(wait_for_line(saver, "black screen", 1, 3s)) << saver.Out();
  EXPECT_TRUE(WaitForColour(0, 0, 0, 2s)) << "no black cover";
  ASSERT_EQ(Kwin().PressKey(), 0);
  EXPECT_TRUE(wait_for_line(saver, "waiting", 2, 2s)) << saver.Out();
  EXPECT_TRUE(WaitForColour(0x20, 0x40, 0x60, 3s)) << "the desktop did not come back";
  EXPECT_EQ(End(saver).status, 143);
}

// As the user unit starts it in a Plasma session: the manager's
// environment has the socket's bare name and XWayland's DISPLAY, and no
// backend is named; the session's own protocol is chosen.
TEST_F(KwinSaver, StartedAsTheUserUnitStartsItItRunsOnWayland) {
  std::map<std::string, std::string> env = SaverEnv();
  env["WAYLAND_DISPLAY"] = std::filesystem::path(Kwin().Socket()).filename().string();
  env["DISPLAY"] = ":98";  // an XWayland that the saver must not need
  UmbraProcess saver({"saver", "--from-session"}, env);
  ASSERT_TRUE(wait_for_line(saver, "active", 1, 7s)) << saver.Out() << saver.Err();
  EXPECT_TRUE(WaitForColour(0, 0, 64, 5s)) << "no module shown";
  ASSERT_EQ(Kwin().PressKey(), 0);
  EXPECT_TRUE(wait_for_line(saver, "waiting", 2, 2s)) << saver.Out();
  const Outcome ended = End(saver);
  EXPECT_EQ(ended.status, 143);
  EXPECT_EQ(ended.err.find("session:"), std::string::npos) << ended.err;
}

TEST_F(KwinSaver, BesideTheDesktopsOwnSaverItRunsOnTheCompositorsIdle) {
  BusClient desktop(fBus->address());
  ASSERT_TRUE(desktop.ok());
  ASSERT_TRUE(desktop.Own("org.freedesktop.ScreenSaver"));
  std::string self = read_file("/proc/self/comm");
  while (!self.empty() && self.back() == '\n') self.pop_back();

  // Started by hand: one line naming the owner; the compositor's idle,
  // held off by a program's idle inhibitor as the line says, starts it, and
  // input ends it, as without the owner.
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "waiting", 1, 5s)) << saver.Out();
  {
    HeadlessCompositor::Inhibitor inhibitor(Kwin());
    ASSERT_TRUE(inhibitor.Holding());
    EXPECT_FALSE(wait_for_line(saver, "active", 1, 3500ms)) << "active while an inhibitor held";
  }
  ASSERT_TRUE(wait_for_line(saver, "active", 1, 4s)) << saver.Out();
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
