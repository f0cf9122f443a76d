// Window runs on Wayland: SDL's Wayland driver, not X11 through XWayland.
#include <signal.h>

#include <cstdlib>

#include "live_x11.h"
#include "wayland_fixture.h"

namespace umbra::test {
namespace {

// Probe's lines, drawn in (40 x frame, 200, 100) over its navy.
bool probe_line(const rgb_color& c) { return std::abs(c.green - 200) <= 10 && std::abs(c.blue - 100) <= 10; }

// The narrowest run of Probe's lines across the picture's last row but one,
// where only its vertical lines are in the first second; 0 for none.
int32 narrowest_line(const Canvas& picture) {
  const int32 y = picture.height() - 2;
  int32 narrowest = 0, run = 0;
  for (int32 x = 0; x <= picture.width(); ++x) {
    if (x < picture.width() && probe_line(unpack(picture.at(x, y)))) {
      ++run;
      continue;
    }
    if (run > 0 && (narrowest == 0 || run < narrowest)) narrowest = run;
    run = 0;
  }
  return narrowest;
}

TEST_F(WaylandTest, WindowRunsThePreviewConfigsPanelAndTheEditorShowTheModule) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int narrowest;  // Probe's narrowest line, or 0 where not measured
    bool byKey;     // q ends it (status 0); else SIGTERM (143)
  };
  const Case cases[] = {
      {"a window run", {"run", "Probe"}, 1, true},
      // A 160 x 120 view scaled up to the window: lines four pixels wide.
      {"a preview", {"run", "Probe", "--preview"}, 4, true},
      {"config's panel and live preview", {"config", "Probe", "--panel"}, 0, true},
      {"the editor (GTK)", {"config", "Probe"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SDL's Wayland driver draws through Mesa's EGL, and GTK keeps what it
    // made to the end: neither is ours to find in a sanitized build.
    UmbraProcess run(c.args, Env({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    // sway gives the only window the whole output.
    const auto until = SteadyClock::now() + 8s;
    Canvas picture(1, 1);
    int64_t lines = 0;
    while (SteadyClock::now() < until) {
      picture = fSway->Picture("HEADLESS-1");
      lines = 0;
      for (int32 y = 0; y < picture.height(); ++y)
        for (int32 x = 0; x < picture.width(); ++x) lines += probe_line(unpack(picture.at(x, y)));
      if (lines > 2000) break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(lines, 2000) << "no module drawing in the window: " << run.Err();
    if (c.narrowest > 0) {
      EXPECT_GE(narrowest_line(picture), c.narrowest - 1);
      EXPECT_LE(narrowest_line(picture), c.narrowest + 1);
    }
    if (c.byKey) {
      ASSERT_EQ(fSway->Type("q"), 0);
    } else {
      run.Signal(SIGTERM);
    }
    const std::optional<Outcome> ended = run.Wait(3s);
    ASSERT_TRUE(ended) << "it did not end";
    EXPECT_EQ(ended->status, c.byKey ? 0 : 143) << ended->err;
  }
}

// SDL tells it as a window closed: the run ended with status 0, saying
// nothing.
TEST_F(WaylandTest, AWindowRunWhoseCompositorGoesAwaySaysSoInOneLine) {
  UmbraProcess run({"run", "Probe"}, Env({{"ASAN_OPTIONS", "detect_leaks=0"}}));
  const auto until = SteadyClock::now() + 5s;
  while (count_colour(fSway->Picture("HEADLESS-1"), 0, 0, 64) < 640 * 480 / 3 && SteadyClock::now() < until)
    std::this_thread::sleep_for(50ms);
  fSway->Kill();
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended) << "it went on without its compositor";
  EXPECT_EQ(ended->status, 1);
  EXPECT_EQ(ended->err, "umbra: the Wayland compositor went away\n");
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
