// A window run on KWin: SDL's Wayland driver, an xdg toplevel KWin places
// and gives the keyboard to.
#include "kwin_fixture.h"

namespace umbra::test {
namespace {

using KwinWindow = KwinTest;

TEST_F(KwinWindow, AWindowRunShowsTheModuleAndQEndsIt) {
  // SDL's Wayland driver draws through Mesa's EGL, which leaves what it
  // allocated behind at exit: not ours to find in a sanitized build.
  UmbraProcess run({"run", "Probe", "--size", "320x240"}, Env({{"ASAN_OPTIONS", "detect_leaks=0"}}));
  const auto until = SteadyClock::now() + 5s;
  int64_t navy = 0;
  while (SteadyClock::now() < until) {
    navy = count_colour(Kwin().Picture(kKwinOutput), 0, 0, 64);
    // Probe's navy, before its lines cover much of it.
    if (navy > 320 * 240 / 2) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GT(navy, 320 * 240 / 2) << "no window with the module's pixels";
  ASSERT_EQ(Kwin().PressKey('q'), 0);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended) << "q did not end the run";
  EXPECT_EQ(ended->status, 0) << ended->err;
}

}  // namespace
}  // namespace umbra::test
