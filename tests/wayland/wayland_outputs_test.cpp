// Outputs that change during a full-screen run on Wayland: only the changed
// one's module starts anew, and only once the layout holds still; an
// output no view can be made for is skipped in one line, said once.
// (sway 1.7's headless outputs can be neither unplugged nor disabled:
// removal is the fake compositor's, in wayland_faults_test.cpp.)
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "live_fixture.h"
#include "wayland_fixture.h"
#include "wayland_modules.h"

namespace umbra::test {
namespace {

const std::vector<std::string> kProbe = {"run", "Probe", "--fullscreen", "--fade", "0"};

class WaylandOutputs : public WaylandTest {
 protected:
  // Two outputs side by side, placed where they are, so that a change to
  // the right one leaves the left one as it is.
  void SetUp() override {
    WaylandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(fSway->AddOutput());
    ASSERT_EQ(Output("HEADLESS-1", {"pos", "0", "0"}), 0);
    ASSERT_EQ(Output("HEADLESS-2", {"pos", "640", "0"}), 0);
  }
  int Output(const std::string& name, std::vector<std::string> what) {
    what.insert(what.begin(), {"output", name});
    return fSway->Swaymsg(what);
  }
  static pid_t PidOn(const std::vector<OutputModule>& modules, const std::string& output) {
    for (const OutputModule& m : modules)
      if (m.output == output) return m.pid;
    return -1;
  }
};

TEST_F(WaylandOutputs, AResizedOutputRestartsOnlyItsOwnModuleOnceTheLayoutHoldsStill) {
  UmbraProcess run(with(kProbe, kLongDraws), Env());
  const auto both = one_on_each({"HEADLESS-1", "HEADLESS-2"});
  std::vector<OutputModule> first;
  ASSERT_TRUE(wait_for_modules(run.Pid(), both, 5s, &first)) << run.Err();
  ASSERT_TRUE(WaitForColour("HEADLESS-2", 0, 0, 64, 5s));

  // Every module process seen on the right output from now on.
  std::set<pid_t> right;
  std::atomic<bool> watching = true;
  std::thread watcher([&] {
    while (watching) {
      const pid_t pid = PidOn(output_modules(run.Pid()), "HEADLESS-2");
      if (pid > 0) right.insert(pid);
      std::this_thread::sleep_for(5ms);
    }
  });
  // A flapping cable: a new size, and back and forth, a change every few
  // looks at the layout but quicker than it settles; then it holds still
  // at the last.
  for (const char* mode : {"800x600", "640x480", "800x600", "640x480", "800x600"}) {
    EXPECT_EQ(Output("HEADLESS-2", {"mode", mode}), 0);
    std::this_thread::sleep_for(30ms);
  }
  std::vector<OutputModule> now;
  const bool restarted = wait_for_modules(
      run.Pid(), [&](const auto& m) { return both(m) && PidOn(m, "HEADLESS-2") != PidOn(first, "HEADLESS-2"); }, 3s,
      &now);
  std::this_thread::sleep_for(300ms);
  watching = false;
  watcher.join();
  std::string seen;
  for (const OutputModule& m : now) seen += " " + m.output + ":" + std::to_string(m.pid);
  ASSERT_TRUE(restarted) << "module processes:" << seen << "; first on HEADLESS-2: " << PidOn(first, "HEADLESS-2")
                         << "\n" << run.Err();
  EXPECT_EQ(PidOn(now, "HEADLESS-1"), PidOn(first, "HEADLESS-1")) << "the unchanged output's module started anew";
  // The one it had, and one for the layout it settled on, not one for
  // each size between (a slow machine may see a pause in the flapping).
  EXPECT_LE(right.size(), 3u);
  const auto shown = SteadyClock::now() + 5s;
  Canvas picture(1, 1);
  while (SteadyClock::now() < shown && (picture.width() != 800 || count_colour(picture, 0, 0, 64) < 800 * 600 * 9 / 10)) {
    picture = fSway->Picture("HEADLESS-2");
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_EQ(picture.width(), 800);
  EXPECT_GT(count_colour(picture, 0, 0, 64), 800 * 600 * 9 / 10) << "the new size is not covered whole";
  EXPECT_FALSE(run.Wait(0ms)) << "the run ended";
  run.Signal(SIGTERM);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 143) << ended->err;
}

TEST_F(WaylandOutputs, AnOutputOfNoSizeOrBeyondTheLimitIsSkippedInALineSaidOnce) {
  ASSERT_EQ(Output("HEADLESS-2", {"mode", "17000x100"}), 0);
  UmbraProcess run(with(kProbe, kLongDraws), Env());
  ASSERT_TRUE(wait_for_modules(run.Pid(), one_on_each({"HEADLESS-1"}), 5s)) << run.Err();
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s));
  // Past a few looks at the layout, then too small to see.
  std::this_thread::sleep_for(1200ms);
  ASSERT_EQ(Output("HEADLESS-2", {"mode", "640x480", "scale", "1000"}), 0);
  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(one_on_each({"HEADLESS-1"})(output_modules(run.Pid())));
  run.Signal(SIGTERM);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 143) << ended->err;
  EXPECT_EQ(ended->ErrLines(),
            (std::vector<std::string>{
                "umbra: monitor HEADLESS-2 is 17000x100; skipped (a view is 1 to 16384 pixels a side)",
                "umbra: monitor HEADLESS-2 is 0x0; skipped (a view is 1 to 16384 pixels a side)"}));
}

}  // namespace
}  // namespace umbra::test
