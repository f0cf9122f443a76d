// Full-screen runs over several monitors: RandR 1.5 monitors defined on one
// Xvfb screen (xrandr --setmonitor), each half covered by its own module's
// process; input ends all of them, monitors come and go during a run, each
// half melts its own piece of the desktop, and the fade into the modules.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>

#include "live_fixture.h"
#include "settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

constexpr const char* kXrandr = "/usr/bin/xrandr";

struct Rgb {
  int r, g, b;
  bool Near(const Rgb& o, int tolerance = 12) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
};
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kNavy{0, 0, 64}, kMagenta{255, 0, 255};

Rgb screen_pixel(_XDisplay* d, int x, int y) {
  const WindowPicture p = screen_region(d, x, y, 1, 1);
  if (!p.ok) return Rgb{-1000, -1000, -1000};
  return Rgb{p.rgb[0], p.rgb[1], p.rgb[2]};
}

// A sample of each half, 200 x 200 from its middle: enough to tell what
// covers it, and quick to take.
WindowPicture half(_XDisplay* d, int which) { return screen_region(d, which * 1920 + 860, 440, 200, 200); }
bool mostly(const WindowPicture& p, Rgb c) { return p.ok && p.Count(c.r, c.g, c.b, 12) > 200 * 200 * 9 / 10; }

// Two monitors side by side on one 3840 x 1080 screen, as a desk with two
// displays has them.
class LiveMonitors : public LiveTest {
 protected:
  void SetUp() override {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    if (!fs::exists(kXrandr)) GTEST_SKIP() << "xrandr is not installed";
    fX = std::make_unique<Xvfb>("3840x1080");
    ASSERT_TRUE(fX->Started()) << "Xvfb did not start";
    ASSERT_TRUE(SetMonitor("LEFT", 1920, 0, "screen"));
    ASSERT_TRUE(SetMonitor("RIGHT", 1920, 1920, "none"));
  }

  bool Xrandr(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kXrandr, "--display", fX->Name()};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome r = run_program(argv, Env());
    if (r.status != 0) ADD_FAILURE() << "xrandr failed: " << r.err;
    return r.status == 0;
  }
  bool SetMonitor(const std::string& name, int width, int x, const std::string& output) {
    return Xrandr({"--setmonitor", name, std::to_string(width) + "/508x1080/286+" + std::to_string(x) + "+0", output});
  }

  // Waits until the program's windows satisfy `good`.
  bool WaitForWindows(const std::function<bool(const std::vector<ShownWindow>&)>& good, std::chrono::milliseconds timeout,
                      std::vector<ShownWindow>* last = nullptr) {
    const auto until = SteadyClock::now() + timeout;
    for (;;) {
      const std::vector<ShownWindow> shown = umbra_windows(fX->display());
      if (last) *last = shown;
      if (good(shown)) return true;
      if (SteadyClock::now() >= until) return false;
      std::this_thread::sleep_for(30ms);
    }
  }
  bool WaitForHalves(Rgb left, Rgb right, std::chrono::milliseconds timeout) {
    const auto until = SteadyClock::now() + timeout;
    for (;;) {
      if (mostly(half(fX->display(), 0), left) && mostly(half(fX->display(), 1), right)) return true;
      if (SteadyClock::now() >= until) return false;
      std::this_thread::sleep_for(30ms);
    }
  }

  // Input ends the run within a second, the clean way, and the run stores
  // nothing.
  void EndsOnInput(UmbraProcess& umbra, const std::vector<std::string>& input, const std::string& module) {
    ASSERT_EQ(xdotool(fX->Name(), input), 0);
    const auto sent = SteadyClock::now();
    const std::optional<Outcome> outcome = umbra.Wait(3s);
    ASSERT_TRUE(outcome) << "still running 3 s after the input";
    EXPECT_LE(SteadyClock::now() - sent, 1s);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->err.find("LeakSanitizer"), std::string::npos) << outcome->err;
    EXPECT_EQ(SettingsStore(ConfigDir()).Load(module).status, SettingsStore::Status::kMissing);
    EXPECT_TRUE(umbra_windows(fX->display()).empty());
  }
};

auto two_probes = [](const std::vector<ShownWindow>& shown) {
  return shown.size() == 2 && shown[0].name == "Probe" && shown[1].name == "Probe";
};

// Whatever takes over when a run ends (the saver's black cover, the
// desktop) hears the input at once, not once the modules' processes have
// ended: a process slow to end kept the run's grab of the pointer, and the
// saver's black screen stayed on after the pointer moved.
TEST_F(LiveMonitors, TheRunLetsGoOfTheInputWhileItsModulesEnd) {
  UmbraProcess umbra({"run", "Probe", "--fullscreen", "--fade", "0"}, Env());
  ASSERT_TRUE(WaitForWindows(two_probes, 4s));
  // Each window's process starts right after its window.
  std::vector<pid_t> modules;
  const auto started = SteadyClock::now() + 4s;
  while ((modules = children_of(umbra.Pid())).size() < 2 && SteadyClock::now() < started)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(modules.size(), 2u);
  // Stopped, they cannot end until the run gives up waiting for them.
  for (pid_t m : modules) ASSERT_EQ(kill(m, SIGSTOP), 0);
  ASSERT_EQ(xdotool(fX->Name(), {"key", "x"}), 0);
  ASSERT_TRUE(WaitForWindows([](const std::vector<ShownWindow>& shown) { return shown.empty(); }, 2s));
  EXPECT_FALSE(umbra.Wait(0ms)) << "the run should still be waiting for its modules";
  bool free = false;
  const auto until = SteadyClock::now() + 500ms;
  while (!(free = pointer_can_be_grabbed(fX->display())) && SteadyClock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(free) << "the ending run still holds the pointer";
  for (pid_t m : modules) kill(m, SIGCONT);
  EXPECT_TRUE(umbra.Wait(10s));
}

// Each monitor's module process goes by `umbra run …` in ps, under the
// name umbra, not /proc/self/exe's "exe".
TEST_F(LiveMonitors, ItsModulesProcessesGoByUmbraRun) {
  UmbraProcess umbra(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kLongDraws), Env());
  ASSERT_TRUE(WaitForWindows(two_probes, 4s));
  std::vector<pid_t> modules;
  const auto started = SteadyClock::now() + 4s;
  while ((modules = children_of(umbra.Pid())).size() < 2 && SteadyClock::now() < started)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(modules.size(), 2u);
  ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
  for (pid_t m : modules) {
    EXPECT_EQ(process_name(m), "umbra");
    EXPECT_EQ(process_command_line(m).rfind("umbra run " + test_plugin("Probe").string() + " --window-id 0x", 0), 0u)
        << process_command_line(m);
  }
  umbra.Signal(SIGTERM);
  EXPECT_TRUE(umbra.Wait(3s));
}

// The desktop's pieces reach each monitor's process with no name on disk:
// nothing in the run-time folder (or the temporary one) while the run goes
// on, nor after its parent is killed outright, which cleans up nothing.
TEST_F(LiveMonitors, TheDesktopsPiecesLeaveNothingOnDisk) {
  TempDir folder;
  UmbraProcess umbra(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kLongDraws),
                     Env({{"XDG_RUNTIME_DIR", folder.path().string()}, {"TMPDIR", folder.path().string()}}));
  ASSERT_TRUE(WaitForWindows(two_probes, 4s));
  std::vector<pid_t> modules;
  const auto started = SteadyClock::now() + 4s;
  while ((modules = children_of(umbra.Pid())).size() < 2 && SteadyClock::now() < started)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(modules.size(), 2u);
  ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
  umbra.Signal(SIGKILL);
  ASSERT_TRUE(umbra.Wait(3s));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

TEST_F(LiveMonitors, MonitorsListsThemAndAFullScreenRunCoversEachWithItsOwnModule) {
  const Outcome listed = run_umbra({"monitors"}, Env());
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.OutLines(), (std::vector<std::string>{"LEFT 1920x1080+0+0 60Hz", "RIGHT 1920x1080+1920+0 60Hz"}))
      << listed.out;

  struct Case {
    const char* what;
    std::vector<std::string> input;
  };
  const Case cases[] = {{"key", {"key", "x"}}, {"pointer", {"mousemove_relative", "--", "40", "30"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UmbraProcess umbra(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kLongDraws), Env());
    // A window over each monitor, of its size, each process drawing the
    // module's navy over the whole of its own.
    std::vector<ShownWindow> shown;
    ASSERT_TRUE(WaitForWindows(two_probes, 4s, &shown)) << shown.size() << " windows";
    std::set<std::pair<int, int>> places;
    for (const ShownWindow& s : shown) {
      EXPECT_EQ(s.width, 1920);
      EXPECT_EQ(s.height, 1080);
      places.insert({s.x, s.y});
    }
    EXPECT_EQ(places, (std::set<std::pair<int, int>>{{0, 0}, {1920, 0}}));
    ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
    // The bottom corners too, once the whole picture is out: the view is
    // the monitor's size, not a picture fitted into it.
    for (int x : {2, 1917, 1922, 3837}) {
      const auto until = SteadyClock::now() + 4s;
      while (!screen_pixel(fX->display(), x, 1078).Near(kNavy) && SteadyClock::now() < until)
        std::this_thread::sleep_for(30ms);
      EXPECT_TRUE(screen_pixel(fX->display(), x, 1078).Near(kNavy)) << x << ",1078";
    }
    EndsOnInput(umbra, c.input, "Probe");
  }
}

// Monitors set with xrandr --setmonitor win over the server's own monitor
// of the output they overlap. The ultra-wide screen split in two, with no
// output given (the server then lists its own monitor of the whole output
// too): two places, one module each, the whole-width one left out in a
// line. The opposite: the output shows 1920x1080 of the screen and a
// monitor set over the whole screen: one place.
TEST_F(LiveMonitors, SetMonitorsWinOverTheServersOwnTheyOverlap) {
  for (const char* name : {"LEFT", "RIGHT"}) ASSERT_TRUE(Xrandr({"--delmonitor", name}));
  ASSERT_TRUE(SetMonitor("LEFT", 1920, 0, "none"));
  ASSERT_TRUE(SetMonitor("RIGHT", 1920, 1920, "none"));
  const Outcome split = run_umbra({"monitors"}, Env());
  EXPECT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(split.OutLines(), (std::vector<std::string>{"LEFT 1920x1080+0+0 60Hz", "RIGHT 1920x1080+1920+0 60Hz"}));
  EXPECT_EQ(split.err,
            "umbra: monitor screen 3840x1080+0+0 is left out: LEFT and RIGHT, set with xrandr --setmonitor, overlap it\n");
  {
    UmbraProcess umbra(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kLongDraws), Env());
    std::vector<ShownWindow> shown;
    ASSERT_TRUE(WaitForWindows(two_probes, 4s, &shown)) << shown.size() << " windows";
    for (const ShownWindow& s : shown) EXPECT_EQ(s.width, 1920);
    ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
    // No third window came over them meanwhile.
    EXPECT_EQ(umbra_windows(fX->display()).size(), 2u);
    umbra.Signal(SIGTERM);
    const std::optional<Outcome> outcome = umbra.Wait(3s);
    ASSERT_TRUE(outcome);
    EXPECT_NE(outcome->err.find("umbra: monitor screen 3840x1080+0+0 is left out"), std::string::npos) << outcome->err;
  }

  ASSERT_TRUE(Xrandr({"--delmonitor", "LEFT"}));
  ASSERT_TRUE(Xrandr({"--delmonitor", "RIGHT"}));
  ASSERT_TRUE(Xrandr({"--newmode", "1920x1080", "148.5", "1920", "2008", "2052", "2200", "1080", "1084", "1089", "1125"}));
  ASSERT_TRUE(Xrandr({"--addmode", "screen", "1920x1080"}));
  ASSERT_TRUE(Xrandr({"--fb", "3840x1080", "--output", "screen", "--mode", "1920x1080"}));
  ASSERT_TRUE(SetMonitor("WIDE", 3840, 0, "none"));
  const Outcome joined = run_umbra({"monitors", "--names"}, Env());
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, "WIDE\n");
  EXPECT_EQ(joined.err,
            "umbra: monitor screen 1920x1080+0+0 is left out: WIDE, set with xrandr --setmonitor, overlaps it\n");
  UmbraProcess umbra(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kLongDraws), Env());
  std::vector<ShownWindow> shown;
  ASSERT_TRUE(WaitForWindows([](const auto& s) { return s.size() == 1 && s[0].name == "Probe"; }, 4s, &shown))
      << shown.size() << " windows";
  EXPECT_EQ(shown[0].width, 3840);
  ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
  EXPECT_EQ(umbra_windows(fX->display()).size(), 1u);
  EndsOnInput(umbra, {"key", "x"}, "Probe");
}

TEST_F(LiveMonitors, MonitorLimitsTheRunAndANameOfNoMonitorListsThem) {
  for (const std::string which : {"RIGHT", "1"}) {
    SCOPED_TRACE(which);
    UmbraProcess umbra(with({"run", "Probe", "--fullscreen", "--fade", "0", "--monitor", which}, kLongDraws), Env());
    std::vector<ShownWindow> shown;
    ASSERT_TRUE(WaitForWindows([](const auto& s) { return s.size() == 1; }, 4s, &shown));
    EXPECT_EQ(shown[0].x, 1920);
    const auto until = SteadyClock::now() + 4s;
    while (!mostly(half(fX->display(), 1), kNavy) && SteadyClock::now() < until) std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(mostly(half(fX->display(), 1), kNavy));
    EXPECT_FALSE(mostly(half(fX->display(), 0), kNavy));
    EndsOnInput(umbra, {"key", "x"}, "Probe");
  }
  const Outcome bad = run_umbra({"run", "Probe", "--fullscreen", "--monitor", "MIDDLE"}, Env());
  EXPECT_EQ(bad.status, 2);
  // One line of complaint naming them all, then the usage, as every usage
  // error has it.
  const std::vector<std::string> lines = bad.ErrLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "umbra: no monitor \"MIDDLE\"; the monitors are: 0 LEFT, 1 RIGHT");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("umbra:", 0), std::string::npos) << lines[i];
  EXPECT_EQ(run_umbra({"run", "Probe", "--monitor", "LEFT"}, Env()).status, 2) << "--monitor without --fullscreen";
}

TEST_F(LiveMonitors, AMonitorNoViewCanBeMadeForIsSkippedInOneLine) {
  ASSERT_TRUE(Xrandr({"--setmonitor", "HUGE", "17000/508x1080/286+0+0", "none"}));
  ASSERT_TRUE(Xrandr({"--setmonitor", "ZERO", "0/0x1080/286+0+0", "none"}));
  UmbraProcess umbra(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kLongDraws), Env());
  ASSERT_TRUE(WaitForWindows(two_probes, 4s));
  ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
  umbra.Signal(SIGTERM);
  const std::optional<Outcome> outcome = umbra.Wait(3s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 143) << outcome->err;
  // Said once, not at every look at the layout.
  const std::vector<std::string> lines = outcome->ErrLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "umbra: monitor HUGE is 17000x1080; skipped (a view is 1 to 16384 pixels a side)"),
            1)
      << outcome->err;
  for (const std::string& line : lines) EXPECT_EQ(line.find("ZERO is "), line.find("ZERO is 0x")) << line;
}

TEST_F(LiveMonitors, MeltOnEachMonitorMeltsWhatThatMonitorShowed) {
  if (!fs::exists(real_module("Melt"))) GTEST_SKIP() << "Melt is not built";
  // A desktop whose halves differ: red over the top of the left monitor,
  // blue over the top of the right one, the bottoms bare.
  const unsigned long left = create_window(fX->display(), 1920, 540, 0xff0000);
  const unsigned long right = create_window(fX->display(), 1920, 540, 0x0000ff);
  ASSERT_NE(left, 0u);
  ASSERT_NE(right, 0u);
  move_window(fX->display(), left, 0, 0);
  move_window(fX->display(), right, 1920, 0);
  UmbraProcess umbra({"run", "Melt", "--fullscreen", "--fade", "0"}, Env({{"UMBRA_MODULE_PATH", ""}}));
  ASSERT_TRUE(WaitForWindows([](const auto& s) { return s.size() == 2; }, 4s));
  // Melt moves what it started from about, a block a pixel at a time: at
  // the edge of each monitor's colour (row 540) pixels come and go, drawn
  // by that monitor's module (with no drawing the edge stays straight).
  auto moved = [&](int which, Rgb colour) {
    const WindowPicture strip = screen_region(fX->display(), which * 1920, 500, 1920, 80);
    int64_t n = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 1920; ++x) {
        const uint8_t* p = &strip.rgb[(static_cast<size_t>(y) * 1920 + x) * 3];
        const bool isColour = Rgb{p[0], p[1], p[2]}.Near(colour);
        if (isColour != (500 + y < 540)) ++n;
      }
    return n;
  };
  const auto until = SteadyClock::now() + 10s;
  while (SteadyClock::now() < until && !(moved(0, kRed) > 2000 && moved(1, kBlue) > 2000))
    std::this_thread::sleep_for(50ms);
  EXPECT_GT(moved(0, kRed), 2000);
  EXPECT_GT(moved(1, kBlue), 2000);
  // Neither shows anything of the other's piece.
  const WindowPicture l = screen_region(fX->display(), 0, 0, 1920, 1080);
  const WindowPicture r = screen_region(fX->display(), 1920, 0, 1920, 1080);
  EXPECT_GT(l.Count(255, 0, 0, 12), 1920 * 540 / 4);
  EXPECT_LT(l.Count(0, 0, 255, 12), 1920 * 10);
  EXPECT_GT(r.Count(0, 0, 255, 12), 1920 * 540 / 4);
  EXPECT_LT(r.Count(255, 0, 0, 12), 1920 * 10);
  umbra.Signal(SIGTERM);
  const std::optional<Outcome> outcome = umbra.Wait(3s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 143) << outcome->err;
}

TEST_F(LiveMonitors, RandomShowsADifferentModuleOnEachAndSameOneOnAll) {
  TempDir modules;
  for (const char* name : {"ProbeA.so", "ProbeB.so"}) fs::copy_file(test_plugin("Probe"), modules / name);
  struct Case {
    bool same;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.same ? "--same" : "different");
    std::vector<std::string> args = {"run", "--random", "--fullscreen", "--fade", "0", "--switch-after", "1"};
    if (c.same) args.push_back("--same");
    UmbraProcess umbra(args, Env({{"UMBRA_MODULE_PATH", modules.path().string()}}));
    // Past the start (every module is tried in a process first).
    ASSERT_TRUE(WaitForWindows(
        [](const auto& s) { return s.size() == 2 && s[0].name != "random" && s[1].name != "random"; }, 15s));
    const size_t before = std::count(umbra.Out().begin(), umbra.Out().end(), '\n');
    // Each monitor switches on its own: over a few seconds several modules
    // start, and at no look are both monitors' the same (or, with --same,
    // different).
    int looks = 0;
    const auto until = SteadyClock::now() + 3500ms;
    while (SteadyClock::now() < until) {
      const std::vector<ShownWindow> shown = umbra_windows(fX->display());
      if (shown.size() == 2 && shown[0].name != "random" && shown[1].name != "random") {
        ++looks;
        if (c.same) {
          // Between the two switches of a moment the names may differ; the
          // module is the same once both have switched.
          if (shown[0].name != shown[1].name) {
            std::this_thread::sleep_for(200ms);
            const std::vector<ShownWindow> again = umbra_windows(fX->display());
            ASSERT_EQ(again.size(), 2u);
            EXPECT_EQ(again[0].name, again[1].name);
          }
        } else {
          EXPECT_NE(shown[0].name, shown[1].name);
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(looks, 10);
    umbra.Signal(SIGTERM);
    const std::optional<Outcome> outcome = umbra.Wait(3s);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 143) << outcome->err;
    // A switch a second on each, after the first two.
    size_t starts = 0;
    for (const std::string& line : outcome->OutLines())
      if (line.rfind("running ", 0) == 0) ++starts;
    EXPECT_GE(starts, before + 4) << outcome->out;
  }
  EXPECT_EQ(run_umbra({"run", "--random", "--same"}, Env()).status, 2) << "--same without --fullscreen";
}

TEST_F(LiveMonitors, MonitorsComingAndGoingRestartOnlyTheirOwnAndTheRunGoesOn) {
  UmbraProcess umbra(with(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kPaint), kLongDraws), Env());
  std::vector<ShownWindow> shown;
  ASSERT_TRUE(WaitForWindows(two_probes, 4s, &shown));
  ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
  auto at = [](const std::vector<ShownWindow>& s, int x) {
    for (const ShownWindow& w : s)
      if (w.x == x) return w.id;
    return 0ul;
  };
  const unsigned long leftWindow = at(shown, 0);
  ASSERT_NE(leftWindow, 0u);

  // Unplugged: its window goes, the other stays as it was.
  ASSERT_TRUE(Xrandr({"--delmonitor", "RIGHT"}));
  ASSERT_TRUE(WaitForWindows([](const auto& s) { return s.size() == 1; }, 3s, &shown)) << shown.size();
  EXPECT_EQ(shown[0].id, leftWindow);
  // Plugged in again, at another size.
  ASSERT_TRUE(SetMonitor("RIGHT", 1280, 1920, "none"));
  ASSERT_TRUE(WaitForWindows([](const auto& s) { return s.size() == 2; }, 3s, &shown)) << shown.size();
  EXPECT_EQ(at(shown, 0), leftWindow);
  const unsigned long rightWindow = at(shown, 1920);
  ASSERT_NE(rightWindow, 0u);
  for (const ShownWindow& s : shown) {
    if (s.id == rightWindow) {
      EXPECT_EQ(s.width, 1280);
    }
  }
  ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));

  // A flapping cable: many changes in a moment, then it holds still. The
  // run follows the last layout and has started no process per change.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(Xrandr({"--delmonitor", "RIGHT"}));
    ASSERT_TRUE(SetMonitor("RIGHT", 1920, 1920, "none"));
  }
  ASSERT_TRUE(WaitForWindows(
      [&](const auto& s) {
        for (const ShownWindow& w : s)
          if (w.x == 1920 && w.width == 1920) return s.size() == 2;
        return false;
      },
      3s, &shown))
      << shown.size();
  EXPECT_EQ(at(shown, 0), leftWindow);
  ASSERT_TRUE(WaitForHalves(kNavy, kNavy, 4s));
  EXPECT_FALSE(umbra.Wait(0ms)) << "the run ended";
  // The sanitizer build looks for leaks as it ends.
  EndsOnInput(umbra, {"key", "x"}, "Probe");
}

TEST_F(LiveMonitors, AModuleThatCrashesEndsTheRunInOneLineAndTakesEveryMonitorAlong) {
  const std::string plugins = UMBRA_TEST_PLUGIN_DIR;
  // It crashes in its 30th Draw, on each monitor.
  UmbraProcess umbra({"run", "CrashLate", "--fullscreen", "--fade", "0"},
                     Env({{"UMBRA_MODULE_PATH", plugins + "/late-crash"}}));
  const std::optional<Outcome> outcome = umbra.Wait(10s);
  ASSERT_TRUE(outcome) << "still running";
  EXPECT_EQ(outcome->status, 1);
  // Each monitor's module says so; nothing more.
  for (const std::string& line : outcome->ErrLines())
    EXPECT_EQ(line, "umbra: CrashLate crashed in Draw (Segmentation fault)") << outcome->err;
  EXPECT_GE(outcome->ErrLines().size(), 1u);
  EXPECT_LE(outcome->ErrLines().size(), 2u);
  EXPECT_TRUE(umbra_windows(fX->display()).empty());
}

// What the middle of the left monitor shows from the start of a run until
// the module's navy, sampled as fast as the server hands it out.
std::vector<Rgb> samples_until_navy(_XDisplay* d, std::chrono::milliseconds timeout) {
  std::vector<Rgb> seen;
  const auto until = SteadyClock::now() + timeout;
  while (SteadyClock::now() < until) {
    seen.push_back(screen_pixel(d, 960, 540));
    if (seen.back().Near(kNavy, 2)) break;
    std::this_thread::sleep_for(5ms);
  }
  return seen;
}

TEST_F(LiveMonitors, TheModulesFadeInFromTheDesktopUnlessFadeIsZero) {
  // The desktop: red under the left monitor's middle.
  const unsigned long red = create_window(fX->display(), 1920, 1080, 0xff0000);
  ASSERT_NE(red, 0u);
  move_window(fX->display(), red, 0, 0);
  const auto shown = SteadyClock::now() + 2s;
  while (!screen_pixel(fX->display(), 960, 540).Near(kRed) && SteadyClock::now() < shown)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(screen_pixel(fX->display(), 960, 540).Near(kRed));
  auto mixed = [](const Rgb& c) { return !c.Near(kRed) && !c.Near(kNavy) && !c.Near(kMagenta); };
  {
    // No fade: the desktop, then the module's own colours, nothing between.
    UmbraProcess umbra(with(with({"run", "Probe", "--fullscreen", "--fade", "0"}, kPaint), kLongDraws), Env());
    const std::vector<Rgb> seen = samples_until_navy(fX->display(), 4s);
    ASSERT_TRUE(seen.back().Near(kNavy, 2)) << seen.size() << " samples";
    for (const Rgb& c : seen) EXPECT_FALSE(mixed(c)) << c.r << "," << c.g << "," << c.b;
    EndsOnInput(umbra, {"key", "x"}, "Probe");
  }
  {
    // A fade of two seconds: between the desktop and the module, a mix of
    // the two; input during it ends the run at once, the desktop back.
    UmbraProcess umbra(with(with({"run", "Probe", "--fullscreen", "--fade", "2"}, kPaint), kLongDraws), Env());
    const auto until = SteadyClock::now() + 4s;
    bool sawMix = false;
    while (!sawMix && SteadyClock::now() < until) {
      sawMix = mixed(screen_pixel(fX->display(), 960, 540));
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(sawMix) << "no picture between the desktop and the module";
    EndsOnInput(umbra, {"key", "x"}, "Probe");
    EXPECT_TRUE(screen_pixel(fX->display(), 960, 540).Near(kRed)) << "the desktop is not back";
  }
}

}  // namespace
}  // namespace umbra::test
