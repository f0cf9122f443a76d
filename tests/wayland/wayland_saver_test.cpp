// `umbra saver` in a Wayland session, on a headless sway: the compositor's
// idle notices start it, its "resumed" ends it, an idle inhibitor holds it
// off, and a locker keeps the cover until it ends.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "live_x11.h"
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
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!out) GTEST_SKIP() << "dbus-daemon would not start";
    char line[512];
    if (std::fgets(line, sizeof line, out)) fBus = line;
    if (std::fgets(line, sizeof line, out)) fBusPid = std::atoi(line);
    ::pclose(out);
    while (!fBus.empty() && fBus.back() == '\n') fBus.pop_back();
    if (fBus.empty() || fBusPid <= 0) GTEST_SKIP() << "dbus-daemon would not start";
  }
  void TearDown() override {
    if (fBusPid > 0) ::kill(fBusPid, SIGTERM);
  }

  std::map<std::string, std::string> SaverEnv() const {
    return Env({{"DBUS_SESSION_BUS_ADDRESS", fBus},
                // No logind of the machine's holds the saver off.
                {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (fConfig / "no-system-bus").string()}});
  }

  void Set(const std::vector<std::string>& changes) {
    std::string error;
    ASSERT_TRUE(update_saver_settings(ConfigDir(), changes, &error)) << error;
  }

  // Waits until the service has said `word` (a line of its own, or one
  // starting "word:") `count` times.
  static bool WaitForLine(UmbraProcess& saver, const std::string& word, int count, std::chrono::milliseconds timeout) {
    const auto until = SteadyClock::now() + timeout;
    for (;;) {
      int seen = 0;
      size_t start = 0;
      const std::string& out = saver.Out();
      for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        if (line == word || line.rfind(word + ":", 0) == 0) ++seen;
      }
      if (seen >= count) return true;
      if (SteadyClock::now() >= until || saver.Wait(30ms)) return false;
    }
  }

  std::string fBus;
  pid_t fBusPid = -1;
};

TEST_F(WaylandSaver, ActivatesOnTheCompositorsIdleAndItsResumedEndsIt) {
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(WaitForLine(saver, "waiting", 1, 5s)) << saver.Out();
  const auto start = SteadyClock::now();
  ASSERT_TRUE(WaitForLine(saver, "active", 1, 5s)) << saver.Out();
  EXPECT_GE(SteadyClock::now() - start, 1500ms);
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) << "no module shown";
  ASSERT_EQ(fSway->Type("x"), 0);
  EXPECT_TRUE(WaitForLine(saver, "waiting", 2, 2s)) << saver.Out();
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 3s)) << "the desktop did not come back";
  saver.Signal(SIGTERM);
  const std::optional<Outcome> ended = saver.Wait(5s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 143) << ended->err;
}

TEST_F(WaylandSaver, StaysOffWhileAClientHoldsAnIdleInhibitor) {
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(WaitForLine(saver, "waiting", 1, 5s)) << saver.Out();
  {
    HeadlessCompositor::Inhibitor inhibitor(*fSway);
    ASSERT_TRUE(inhibitor.Holding());
    EXPECT_FALSE(WaitForLine(saver, "active", 1, 3500ms)) << "active while an inhibitor held";
  }
  EXPECT_TRUE(WaitForLine(saver, "active", 1, 4s)) << saver.Out();
}

TEST_F(WaylandSaver, TheCompositorGoingAwayEndsItInOneLine) {
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  UmbraProcess saver({"saver"}, SaverEnv());
  ASSERT_TRUE(WaitForLine(saver, "waiting", 1, 5s)) << saver.Out();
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
  ASSERT_TRUE(WaitForLine(saver, "active", 1, 6s)) << saver.Out();
  ASSERT_TRUE(WaitForLine(saver, "lock_command started: swaylock -c 00ff00", 1, 3s)) << saver.Out();
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0, 0xff, 0, 3s)) << "swaylock is not shown";
  // Input goes to the locker; the saver stays.
  ASSERT_EQ(fSway->Type("x"), 0);
  EXPECT_FALSE(WaitForLine(saver, "waiting", 2, 1s)) << saver.Out();
  // swaylock unlocks and ends, status 0, on SIGUSR1: that brings the saver
  // back to waiting.
  const Outcome status = run_umbra({"saver", "--status"}, SaverEnv());
  const size_t at = status.out.find("pid ");
  ASSERT_NE(at, std::string::npos) << status.out;
  const pid_t locker = std::atoi(status.out.c_str() + at + 4);
  ASSERT_GT(locker, 0);
  ASSERT_EQ(::kill(locker, SIGUSR1), 0);
  EXPECT_TRUE(WaitForLine(saver, "waiting", 2, 3s)) << saver.Out();
  saver.Signal(SIGTERM);
  const std::optional<Outcome> ended = saver.Wait(5s);
  ASSERT_TRUE(ended);
  // Unlocked is no failure of the locker's.
  EXPECT_EQ(ended->err.find("lock_command"), std::string::npos) << ended->err;
}

}  // namespace
}  // namespace umbra::test
