// Full-screen runs on Wayland: a layer-shell surface over every output, each
// drawn by its module's own process, ended by input.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ProbeLines.h"
#include "live_fixture.h"
#include "live_x11.h"
#include "wayland_fixture.h"
#include "wayland_modules.h"

namespace umbra::test {
namespace {

// Probe fills its view with navy in its first Draw, then draws a line or two a frame.
const std::vector<std::string> kProbe = {"run", "Probe", "--fullscreen", "--fade", "0"};

TEST_F(WaylandTest, EveryOutputShowsItsModuleAndAKeyEndsTheRun) {
  ASSERT_TRUE(fSway->AddOutput());
  UmbraProcess run(kProbe, Env());
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) << run.Out();
  EXPECT_TRUE(WaitForColour("HEADLESS-2", 0, 0, 64, 5s)) << run.Out();
  // wtype's keyboard is new to the seat: the surface with the keyboard
  // gets it before the key comes.
  const auto typed = SteadyClock::now();
  ASSERT_EQ(fSway->Type("q"), 0);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended) << "the run went on after a key";
  EXPECT_LT(SteadyClock::now() - typed, 1500ms);
  EXPECT_EQ(ended->status, 0) << ended->err;
  EXPECT_EQ(ended->err, "");
  // Nothing stored, every surface gone: the desktop shows again.
  EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 2s));
  EXPECT_TRUE(WaitForColour("HEADLESS-2", 0x20, 0x40, 0x60, 2s));
}

TEST_F(WaylandTest, APointerMoveOrAButtonEndsTheRunEvenInALongDraw) {
  struct Case {
    const char* what;
    const char* peer;  // what the tests' peer does
  };
  for (const Case c : {Case{"a pointer move", "pointer"}, Case{"a button", "button"}}) {
    SCOPED_TRACE(c.what);
    // Each Draw waits five seconds, looking at the input as long
    // transitions do.
    UmbraProcess run(with(kProbe, kLongDraws), Env());
    ASSERT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) << run.Out();
    std::map<std::string, std::string> env = fSway->ClientEnv();
    env.erase("DISPLAY");
    ASSERT_EQ(run_program({UMBRA_WAYLAND_PEER, c.peer}, env).status, 0);
    const auto done = SteadyClock::now();
    const std::optional<Outcome> ended = run.Wait(3s);
    ASSERT_TRUE(ended) << "the run went on after " << c.what;
    EXPECT_LT(SteadyClock::now() - done, 1s);
    EXPECT_EQ(ended->status, 0) << ended->err;
    EXPECT_EQ(ended->err, "");
    EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
  }
}

// Each output's module hears only its own surface's input: a move over the
// second output's ends the whole run all the same.
TEST_F(WaylandTest, APointerMoveOverTheSecondOutputEndsTheWholeRun) {
  ASSERT_TRUE(fSway->AddOutput());
  std::map<std::string, std::string> env = fSway->ClientEnv();
  env.erase("DISPLAY");
  // The middle of HEADLESS-2, before any surface is there to hear it.
  ASSERT_EQ(run_program({UMBRA_WAYLAND_PEER, "place", "960", "240", "1280", "480"}, env).status, 0);
  UmbraProcess run(with(kProbe, kLongDraws), Env());
  ASSERT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) << run.Err();
  ASSERT_TRUE(WaitForColour("HEADLESS-2", 0, 0, 64, 5s)) << run.Err();
  ASSERT_EQ(run_program({UMBRA_WAYLAND_PEER, "pointer"}, env).status, 0);
  const auto done = SteadyClock::now();
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended) << "the run went on after the pointer moved over HEADLESS-2";
  EXPECT_LT(SteadyClock::now() - done, 1s);
  EXPECT_EQ(ended->status, 0) << ended->err;
  EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
}

TEST_F(WaylandTest, AnOutputAddedDuringTheRunGetsItsOwnModule) {
  UmbraProcess run(kProbe, Env());
  if (!WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) {
    run.Signal(SIGTERM);
    FAIL() << "no module on HEADLESS-1: " << run.Wait(2s).value_or(Outcome{}).err;
  }
  const std::vector<OutputModule> before = output_modules(run.Pid());
  ASSERT_TRUE(one_on_each({"HEADLESS-1"})(before));
  ASSERT_TRUE(fSway->AddOutput());
  EXPECT_TRUE(WaitForColour("HEADLESS-2", 0, 0, 64, 5s));
  // Only its own: the first output's module goes on as it was.
  std::vector<OutputModule> after;
  EXPECT_TRUE(wait_for_modules(run.Pid(), one_on_each({"HEADLESS-1", "HEADLESS-2"}), 2s, &after));
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0].pid, before[0].pid);
  run.Signal(SIGTERM);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 143) << ended->err;
}

// The middle of HEADLESS-1 from the start of a run until it shows the
// module's navy, or until `enough` says so.
std::vector<rgb_color> middles_until_navy(const HeadlessCompositor& sway, std::chrono::milliseconds timeout,
                                         const std::function<bool(const rgb_color&)>& enough = nullptr) {
  std::vector<rgb_color> seen;
  const auto until = SteadyClock::now() + timeout;
  while (SteadyClock::now() < until) {
    const Canvas picture = sway.Picture("HEADLESS-1");
    if (picture.width() < 2) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    seen.push_back(unpack(picture.at(picture.width() / 2, picture.height() / 2)));
    if (count_colour(picture, 0, 0, 64, 2) > picture.width() * picture.height() / 2) break;
    if (enough && enough(seen.back())) break;
  }
  return seen;
}

bool near(const rgb_color& c, uint8 r, uint8 g, uint8 b) {
  return std::abs(c.red - r) <= 8 && std::abs(c.green - g) <= 8 && std::abs(c.blue - b) <= 8;
}
// Neither the desktop (sway's #204060) nor Probe's navy.
bool mixed(const rgb_color& c) { return !near(c, 0x20, 0x40, 0x60) && !near(c, 0, 0, 64); }

TEST_F(WaylandTest, TheModulesFadeInFromTheDesktopUnlessFadeIsZeroAndAKeyDuringTheFadeEndsIt) {
  // sway's own grey shows until its background client has drawn.
  ASSERT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 3s));
  {
    // No fade: the desktop, then the module, nothing between.
    UmbraProcess run(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kLongDraws), Env());
    const std::vector<rgb_color> seen = middles_until_navy(*fSway, 5s);
    ASSERT_FALSE(seen.empty());
    ASSERT_TRUE(near(seen.back(), 0, 0, 64)) << seen.size() << " looks";
    for (const rgb_color& c : seen) EXPECT_FALSE(mixed(c)) << +c.red << "," << +c.green << "," << +c.blue;
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.Wait(3s));
  }
  // Over three seconds, a mix of the two: the desktop as the compositor
  // copied it, then more and more of the module.
  UmbraProcess run(with({"run", "Probe", "--fullscreen", "--fade", "3"}, kLongDraws), Env());
  const std::vector<rgb_color> seen = middles_until_navy(*fSway, 5s, mixed);
  ASSERT_FALSE(seen.empty());
  ASSERT_TRUE(mixed(seen.back())) << "no picture between the desktop and the module in " << seen.size() << " looks";
  ASSERT_EQ(fSway->Type("q"), 0);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended) << "a key during the fade did not end the run";
  EXPECT_EQ(ended->status, 0) << ended->err;
  EXPECT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 2s)) << "the desktop is not back";
}

TEST_F(WaylandTest, RandomPicksAModuleForEachOutputAndWithSameOneForAll) {
  ASSERT_TRUE(fSway->AddOutput());
  TempDir modules;
  for (const char* name : {"ProbeA.so", "ProbeB.so"}) std::filesystem::copy_file(test_plugin("Probe"), modules / name);
  // The build's own modules are in the draw too, so pictures cannot tell
  // which runs where: the module processes do.
  const auto both = one_on_each({"HEADLESS-1", "HEADLESS-2"});
  for (const bool same : {false, true}) {
    SCOPED_TRACE(same ? "--same" : "a module for each");
    std::vector<std::string> args = {"run", "--random", "--fullscreen", "--fade", "0", "--switch-after", "1"};
    if (same) args.push_back("--same");
    UmbraProcess run(args, Env({{"UMBRA_MODULE_PATH", modules.path().string()}}));
    // Past the start (every module is tried in a process first).
    ASSERT_TRUE(wait_for_modules(run.Pid(), both, 15s)) << run.Err();
    const size_t before = std::count(run.Out().begin(), run.Out().end(), '\n');
    // Each output switches on its own: at no look are both outputs' the
    // same (or, with --same, different once both have switched).
    int looks = 0;
    const auto until = SteadyClock::now() + 3500ms;
    while (SteadyClock::now() < until) {
      std::vector<OutputModule> shown = output_modules(run.Pid());
      if (both(shown)) {
        ++looks;
        if (!same) {
          EXPECT_NE(shown[0].module, shown[1].module);
        } else if (shown[0].module != shown[1].module) {
          // Between the two switches of one moment.
          ASSERT_TRUE(wait_for_modules(run.Pid(), both, 1s, &shown));
          std::this_thread::sleep_for(200ms);
          shown = output_modules(run.Pid());
          if (both(shown)) {
            EXPECT_EQ(shown[0].module, shown[1].module);
          }
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(looks, 10);
    run.Signal(SIGTERM);
    const std::optional<Outcome> ended = run.Wait(3s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 143) << ended->err;
    // A switch a second on each output, after the first two.
    size_t starts = 0;
    for (const std::string& line : ended->OutLines())
      if (line.rfind("running ", 0) == 0) ++starts;
    EXPECT_GE(starts, before + 4) << ended->out;
  }
}

TEST_F(WaylandTest, MonitorCoversOnlyTheOutputNamedOrNumbered) {
  ASSERT_TRUE(fSway->AddOutput());
  // sway's own grey shows until its background client has drawn.
  ASSERT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 3s));
  for (const std::string which : {"HEADLESS-2", "1"}) {
    SCOPED_TRACE(which);
    UmbraProcess run(with(kProbe, {"--monitor", which}), Env());
    ASSERT_TRUE(wait_for_modules(run.Pid(), one_on_each({"HEADLESS-2"}), 5s)) << run.Err();
    EXPECT_TRUE(WaitForColour("HEADLESS-2", 0, 0, 64, 5s));
    EXPECT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 100ms)) << "the other output is covered too";
    EXPECT_EQ(output_modules(run.Pid()).size(), 1u);
    run.Signal(SIGTERM);
    const std::optional<Outcome> ended = run.Wait(3s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 143) << ended->err;
  }
  const Outcome bad = run_umbra(with(kProbe, {"--monitor", "MIDDLE"}), Env());
  EXPECT_EQ(bad.status, 2);
  const std::vector<std::string> lines = bad.ErrLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "umbra: no monitor \"MIDDLE\"; the monitors are: 0 HEADLESS-1, 1 HEADLESS-2");
}

TEST_F(WaylandTest, TheCompositorGoingAwayEndsTheRunInOneLineWithNoModuleLeft) {
  struct Case {
    const char* when;
    const char* fade;
    std::function<bool(const rgb_color&)> shown;  // the moment to end it
  };
  const Case cases[] = {
      {"mid-run", "0", [](const rgb_color& c) { return near(c, 0, 0, 64); }},
      {"during the fade", "3", mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    if (!fSway) {
      fSway = std::make_unique<HeadlessCompositor>();
      ASSERT_TRUE(fSway->Started()) << fSway->Log();
    }
    ASSERT_TRUE(fSway->AddOutput());
    ASSERT_TRUE(WaitForColour("HEADLESS-1", 0x20, 0x40, 0x60, 3s));  // not sway's grey before it
    UmbraProcess run(with({"run", "Probe", "--fullscreen", "--fade", c.fade}, kLongDraws), Env());
    const std::vector<rgb_color> seen = middles_until_navy(*fSway, 5s, c.shown);
    ASSERT_TRUE(!seen.empty() && c.shown(seen.back())) << run.Err();
    std::vector<OutputModule> modules;
    ASSERT_TRUE(wait_for_modules(run.Pid(), one_on_each({"HEADLESS-1", "HEADLESS-2"}), 2s, &modules));
    fSway->Kill();
    const auto killed = SteadyClock::now();
    const std::optional<Outcome> ended = run.Wait(3s);
    ASSERT_TRUE(ended) << "the run went on without its compositor";
    EXPECT_LT(SteadyClock::now() - killed, 1s);
    EXPECT_EQ(ended->status, 1);
    EXPECT_EQ(ended->err, "umbra: the Wayland compositor went away\n");
    for (const OutputModule& m : modules) EXPECT_FALSE(running(m.pid)) << "the module of " << m.output << " is left";
    fSway.reset();
  }
}

// weston has no layer-shell, as GNOME Shell has none.
TEST(WaylandWithoutLayerShell, FullScreenAndTheSaverAreRefusedInOneLineNamingWhatIsMissing) {
  const std::string missing = HeadlessCompositor::Missing(HeadlessCompositor::Kind::kWeston);
  if (!missing.empty()) GTEST_SKIP() << missing;
  HeadlessCompositor weston(HeadlessCompositor::Kind::kWeston);
  ASSERT_TRUE(weston.Started()) << weston.Log();
  TempDir config;
  std::map<std::string, std::string> env = weston.ClientEnv();
  env["UMBRA_CONFIG_DIR"] = (config / "config").string();
  const Outcome refused = run_umbra(kProbe, env);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "umbra: a full-screen run needs the Wayland compositor's layer-shell (zwlr_layer_shell_v1), which it does "
            "not offer; window runs (`umbra run MODULE`), `umbra render` and the gallery still work\n");
  const Outcome saver = run_umbra({"saver"}, env);
  EXPECT_EQ(saver.status, 1);
  EXPECT_EQ(saver.err,
            "umbra: the screen saver needs the Wayland compositor's layer-shell (zwlr_layer_shell_v1), which it does "
            "not offer; window runs (`umbra run MODULE`), `umbra render` and the gallery still work\n");
  // Its outputs are there all the same.
  const Outcome listed = run_umbra({"monitors"}, env);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.OutLines().size(), 1u) << listed.out;
}

// The module draws in one of two buffers while the compositor holds the
// other: each picture shows every row drawn before it (the buffer it moved
// to was brought up to date), and after the output's mode changes the
// module's pictures fill the new size with nothing of the old.
TEST_F(WaylandTest, EveryPictureKeepsWhatTheOnesBeforeItShowedAndAModeChangeStartsAfresh) {
  std::vector<std::string> args = kProbe;
  args.insert(args.end(), {"--set", "paint=true", "--set", "tint=#ff00ff"});
  UmbraProcess run(args, Env());
  const auto rows_of = [](const Canvas& p) {
    return probe_rows(p.width(), p.height(), [&](int x, int y, uint8_t* c) {
      const rgb_color v = unpack(p.at(x, y));
      c[0] = v.red;
      c[1] = v.green;
      c[2] = v.blue;
    });
  };
  ProbeRows rows;
  const auto until = SteadyClock::now() + 6s;
  while (SteadyClock::now() < until && rows.drawn < 40) {
    const Canvas p = fSway->Picture("HEADLESS-1");
    if (p.width() != 640) continue;
    rows = rows_of(p);
    ASSERT_EQ(rows.missing, 0) << "of " << rows.drawn << " rows drawn";
  }
  ASSERT_GE(rows.drawn, 40) << "the module hardly drew: " << run.Err();

  ASSERT_EQ(fSway->Swaymsg({"output", "HEADLESS-1", "mode", "800x600"}), 0);
  // Navy and the rows, nothing else: no picture of the old size, no
  // buffer's leftovers.
  const auto fresh = [&](const Canvas& p) {
    if (p.width() != 800 || p.height() != 600 || rows_of(p).missing != 0) return false;
    int64_t probe = 0;  // navy, or the colour of Probe's lines (whatever their red)
    for (int32 y = 0; y < p.height(); ++y)
      for (int32 x = 0; x < p.width(); ++x) {
        const rgb_color c = unpack(p.at(x, y));
        if ((c.red <= 8 && c.green <= 8 && std::abs(c.blue - 64) <= 8) ||
            (std::abs(c.green - 200) <= 8 && std::abs(c.blue - 100) <= 8))
          ++probe;
      }
    return probe >= int64_t{800} * 600 * 99 / 100;
  };
  Canvas last(1, 1);
  const auto after = SteadyClock::now() + 5s;
  while (SteadyClock::now() < after && !fresh(last)) last = fSway->Picture("HEADLESS-1");
  EXPECT_TRUE(fresh(last)) << last.width() << "x" << last.height() << ", navy " << count_colour(last, 0, 0, 64);
  run.Signal(SIGTERM);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->err, "");
}

}  // namespace
}  // namespace umbra::test
