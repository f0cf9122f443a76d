// Window runs on Wayland: SDL's Wayland driver, not X11 through XWayland.
#include "live_x11.h"
#include "wayland_fixture.h"

namespace umbra::test {
namespace {

TEST_F(WaylandTest, AWindowRunShowsTheModuleAndQEndsIt) {
  // SDL's Wayland driver draws through Mesa's EGL, which leaves what it
  // allocated behind at exit: not ours to find in a sanitized build.
  UmbraProcess run({"run", "Probe"}, Env({{"ASAN_OPTIONS", "detect_leaks=0"}}));
  // sway gives the only window the whole output, less its title.
  const auto until = SteadyClock::now() + 5s;
  int64_t navy = 0;
  while (SteadyClock::now() < until) {
    navy = count_colour(fSway->Picture("HEADLESS-1"), 0, 0, 64);
    if (navy > 640 * 480 / 3) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GT(navy, 640 * 480 / 3);
  ASSERT_EQ(fSway->Type("q"), 0);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended) << "q did not end the run";
  EXPECT_EQ(ended->status, 0) << ended->err;
}

TEST_F(WaylandTest, WindowIdNamesAnX11WindowAndSaysSoWithoutX11) {
  const Outcome refused = run_umbra({"run", "Probe", "--window-id", "0x200001"}, Env());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "umbra: no display to show a window on (--window-id is not for Wayland sessions, $DISPLAY is not set); "
            "to draw into a file instead, use `umbra render MODULE -o FILE`\n");
}

}  // namespace
}  // namespace umbra::test
