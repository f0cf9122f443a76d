// `umbra saver` in a Wayland session, on a headless sway: the compositor's
// idle notices start it, its "resumed" ends it, an idle inhibitor holds it
// off, and a locker keeps the cover until it ends.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "live_x11.h"
#include "private_bus.h"
#include "settings/SaverSettings.h"
#include "wayland_fixture.h"

namespace umbra::test {
namespace {

class WaylandSaver : public WaylandTest {
 protected:
  void SetUp() override {
    WaylandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A session bus of the test's own.
    fBus = std::make_unique<PrivateBus>();
    if (!fBus->Started()) GTEST_SKIP() << "dbus-daemon would not start";
  }

  std::map<std::string, std::string> SaverEnv() const {
    return Env({{"DBUS_SESSION_BUS_ADDRESS", fBus->address()},
                // No logind of the machine's holds the saver off.
                {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (fConfig / "no-system-bus").string()}});
  }

  void Set(const std::vector<std::string>& changes) {
    std::string error;
    ASSERT_TRUE(update_saver_settings(ConfigDir(), changes, &error)) << error;
  }

  std::unique_ptr<PrivateBus> fBus;
};

TEST_F(WaylandSaver, ActivatesOnTheCompositorsIdleAndItsResumedEndsIt) {
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "waiting", 1, 5s)) << saver.Out();
  const auto start = SteadyClock::now();
  ASSERT_TRUE(wait_for_line(saver, "active", 1, 5s)) << saver.Out();
  EXPECT_GE(SteadyClock::now() - start, 1500ms);
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) << "no module shown";
  ASSERT_EQ(fSway->Type("x"), 0);
  EXPECT_TRUE(wait_for_line(saver, "waiting", 2, 2s)) << saver.Out();
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 3s)) << "the desktop did not come back";
  saver.Signal(SIGTERM);
  const std::optional<Outcome> ended = saver.Wait(5s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 143) << ended->err;
}

TEST_F(WaylandSaver, StaysOffWhileAClientHoldsAnIdleInhibitor) {
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "waiting", 1, 5s)) << saver.Out();
  {
    HeadlessCompositor::Inhibitor inhibitor(*fSway);
    ASSERT_TRUE(inhibitor.Holding());
    EXPECT_FALSE(wait_for_line(saver, "active", 1, 3500ms)) << "active while an inhibitor held";
  }
  EXPECT_TRUE(wait_for_line(saver, "active", 1, 4s)) << saver.Out();
}

TEST_F(WaylandSaver, TheCompositorGoingAwayEndsItInOneLine) {
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "waiting", 1, 5s)) << saver.Out();
  fSway->Kill();
  const std::optional<Outcome> ended = saver.Wait(3s);
  ASSERT_TRUE(ended) << "the saver went on without its compositor";
  EXPECT_EQ(ended->status, 1);
  EXPECT_EQ(ended->err, "umbra: the Wayland compositor went away; the saver ends\n");
}

TEST_F(WaylandSaver, ALockerKeepsTheCoverUntilItEnds) {
  if (::access("/usr/bin/swaylock", X_OK) != 0) GTEST_SKIP() << "swaylock is not installed";
  Set({"timeout=2s", "modules=Probe", "fade=0s", "lock_after=1s", "lock_command=swaylock -c 00ff00"});
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(wait_for_line(saver, "active", 1, 6s)) << saver.Out();
  ASSERT_TRUE(wait_for_line(saver, "lock_command started: swaylock -c 00ff00", 1, 3s)) << saver.Out();
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0, 0xff, 0, 3s)) << "swaylock is not shown";
  // Input goes to the locker; the saver stays.
  ASSERT_EQ(fSway->Type("x"), 0);
  EXPECT_FALSE(wait_for_line(saver, "waiting", 2, 1s)) << saver.Out();
  // swaylock unlocks and ends, status 0, on SIGUSR1: that brings the saver
  // back to waiting.
  const Outcome status = run_umbra({"saver", "--status"}, SaverEnv());
  const size_t at = status.out.find("pid ");
  ASSERT_NE(at, std::string::npos) << status.out;
  const pid_t locker = std::atoi(status.out.c_str() + at + 4);
  ASSERT_GT(locker, 0);
  ASSERT_EQ(::kill(locker, SIGUSR1), 0);
  EXPECT_TRUE(wait_for_line(saver, "waiting", 2, 3s)) << saver.Out();
  saver.Signal(SIGTERM);
  const std::optional<Outcome> ended = saver.Wait(5s);
  ASSERT_TRUE(ended);
  // Unlocked is no failure of the locker's.
  EXPECT_EQ(ended->err.find("lock_command"), std::string::npos) << ended->err;
}

}  // namespace
}  // namespace umbra::test
