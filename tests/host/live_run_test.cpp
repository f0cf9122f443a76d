// `umbra run` on a real X server: what the window shows, how a run ends, and
// switching modules.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "Message.h"
#include "settings/SettingsStore.h"
#include "live_fixture.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

// Milliseconds from now until the program ends (or the limit).
std::chrono::milliseconds time_to_exit(UmbraProcess& umbra, std::optional<Outcome>* outcome,
                                       std::chrono::milliseconds limit = 3000ms) {
  const auto start = SteadyClock::now();
  *outcome = umbra.Wait(limit);
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
}

using LiveRun = LiveTest;

TEST_F(LiveRun, WindowShowsTheModulesPixelsWithinTwoSeconds) {
  const auto started = SteadyClock::now();
  UmbraProcess umbra(with({"run", "Probe", "--size", "200x150"}, kPaint), Env());
  const unsigned long window = wait_for_window(fX->display(), "Probe", 2s);
  ASSERT_NE(window, 0u) << "no window";
  // The view filled by the module (navy) with its first lines on it: the
  // module draws, not only the host.
  auto lines = [](const WindowPicture& p) {
    return p.Count(0, 200, 100) + p.Count(40, 200, 100) + p.Count(80, 200, 100) + p.Count(120, 200, 100);
  };
  WindowPicture picture;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(2s - (SteadyClock::now() - started));
  EXPECT_TRUE(WaitForPicture(window, left,
                             [&](const WindowPicture& p) { return p.Count(0, 0, 64) > 200 * 150 * 3 / 4 && lines(p) >= 150; },
                             &picture))
      << picture.width << "x" << picture.height << ", navy " << picture.Count(0, 0, 64) << ", lines " << lines(picture);
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
}

TEST_F(LiveRun, FullScreenEndsWithinASecondOfInputAndStoresNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> input;
  };
  const Case cases[] = {
      {"key", {"key", "x"}},
      {"button", {"click", "1"}},
      {"pointer", {"mousemove_relative", "--", "40", "30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ConfigDir());
    // Draws that would take 5 s each unless input stops them early.
    UmbraProcess umbra(with(with({"run", "Probe", "--fullscreen"}, kPaint), kLongDraws), Env());
    ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u) << "no full-screen window";
    if (std::string(c.what) == "pointer") {
      // A twitch of a pixel or two is no input to a screen saver.
      ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "2", "1"}), 0);
      ASSERT_FALSE(umbra.Wait(400ms)) << "ended on a two-pixel move";
    }
    ASSERT_EQ(xdotool(fX->Name(), c.input), 0);
    std::optional<Outcome> outcome;
    EXPECT_LE(time_to_exit(umbra, &outcome).count(), 1000);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    // The store keeps only what the user chose; a run adds nothing.
    EXPECT_EQ(SettingsStore(ConfigDir()).Load("Probe").status, SettingsStore::Status::kMissing);
  }
}

TEST_F(LiveRun, FullScreenStartsFromTheDesktopSoMeltMeltsIt) {
  if (!fs::exists(real_module("Melt"))) GTEST_SKIP() << "Melt is not built";
  // Something on the desktop that neither the module nor the built-in
  // picture would draw: a pure red window.
  ASSERT_NE(create_window(fX->display(), 300, 200, 0xff0000), 0u);
  UmbraProcess umbra({"run", "Melt", "--fullscreen"}, Env({{"UMBRA_MODULE_PATH", ""}}));
  unsigned long window = 0;
  WindowPicture picture;
  const auto until = SteadyClock::now() + 3s;
  // Melt moves the desktop's pixels about, a block a pixel aside at a time:
  // most of the red is still there after a moment.
  while (SteadyClock::now() < until) {
    window = find_window(fX->display(), "Melt");
    if (window != 0 && (picture = capture_window(fX->display(), window)).ok && picture.width == 800 &&
        picture.Count(255, 0, 0) > 300 * 200 / 2)
      break;
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_GT(picture.Count(255, 0, 0), 300 * 200 / 2) << picture.width << "x" << picture.height;
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 143) << outcome->err;
}

TEST_F(LiveRun, SignalsAndKeysEndAWindowRunTheCleanWay) {
  struct Case {
    const char* what;
    int signal;               // or 0 for a key
    const char* key;
  };
  const Case cases[] = {{"SIGTERM", SIGTERM, nullptr}, {"SIGINT", SIGINT, nullptr}, {"Esc", 0, "Escape"},
                        {"q", 0, "q"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ConfigDir());
    UmbraProcess umbra(with(with({"run", "Probe", "--size", "160x120"}, kPaint), kLongDraws), Env());
    const unsigned long window = WaitForNavy("Probe", 160, 120);
    ASSERT_NE(window, 0u);
    if (c.signal) {
      umbra.Signal(c.signal);
    } else {
      ASSERT_TRUE(Focus("Probe"));
      ASSERT_EQ(xdotool(fX->Name(), {"key", c.key}), 0);
    }
    std::optional<Outcome> outcome;
    EXPECT_LE(time_to_exit(umbra, &outcome).count(), 1000);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(SettingsStore(ConfigDir()).Load("Probe").status, SettingsStore::Status::kMissing);
  }
}

TEST_F(LiveRun, OtherKeysInAWindowAreInputButDoNotEndIt) {
  UmbraProcess umbra(with({"run", "Probe", "--size", "160x120"}, kPaint), Env());
  const unsigned long window = WaitForNavy("Probe", 160, 120);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(Focus("Probe"));
  ASSERT_EQ(xdotool(fX->Name(), {"key", "x", "n"}), 0);
  EXPECT_FALSE(umbra.Wait(500ms)) << "a window run ended on x or n";
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0);
}

TEST_F(LiveRun, AResizedWindowGetsAViewOfItsNewSize) {
  UmbraProcess umbra(with({"run", "Probe", "--size", "200x150"}, kPaint), Env());
  const unsigned long window = WaitForNavy("Probe", 200, 150);
  ASSERT_NE(window, 0u);
  ASSERT_EQ(xdotool(fX->Name(), {"windowsize", "--sync", window_id_text(window), "300", "150"}), 0);
  // The old view scaled to fit would leave black bars at the sides; a new
  // view fills the whole window with the module's navy.
  WindowPicture picture;
  EXPECT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 300, 150); }, &picture))
      << picture.width << "x" << picture.height << ", navy " << picture.Count(0, 0, 64) << ", black "
      << picture.Count(0, 0, 0);
  umbra.Signal(SIGTERM);
  ASSERT_TRUE(umbra.Wait(2s));
}

TEST_F(LiveRun, PreviewRunsOnASmallViewShownScaledUp) {
  UmbraProcess umbra(with({"run", "Probe", "--preview", "--size", "320x240"}, kPaint), Env());
  // 160 x 120 of navy shown twice as large fills the window.
  ASSERT_NE(WaitForNavy("Probe", 320, 240), 0u);
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0);
}

// The names of the modules a random run says it started, in order.
std::vector<std::string> modules_run(const Outcome& outcome) {
  std::vector<std::string> names;
  for (const std::string& line : outcome.OutLines())
    if (line.rfind("running ", 0) == 0) names.push_back(line.substr(8));
  return names;
}

// Waits until a random run has said it started `count` modules.
bool wait_for_starts(UmbraProcess& umbra, size_t count, std::chrono::milliseconds timeout) {
  const auto until = SteadyClock::now() + timeout;
  for (;;) {
    const std::string& out = umbra.Out();
    size_t n = 0;
    for (size_t at = out.find("running "); at != std::string::npos; at = out.find("running ", at + 1)) ++n;
    if (n >= count) return true;
    if (SteadyClock::now() >= until) return false;
    std::this_thread::sleep_for(30ms);
  }
}

TEST_F(LiveRun, RandomRunsTheRandomizableModulesOneAfterAnother) {
  // A randomizable module and one that is not, beside whatever modules the
  // build has made.
  TempDir modules;
  fs::copy_file(test_plugin("Probe"), modules / "ProbeA.so");
  fs::copy_file(test_plugin("Quiet"), modules / "Quiet.so");
  UmbraProcess umbra({"run", "--random", "--switch-after", "1", "--size", "160x120"},
                     Env({{"UMBRA_MODULE_PATH", modules.path().string()}}));
  ASSERT_TRUE(wait_for_starts(umbra, 3, 8s)) << umbra.Out();
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(3s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
  const std::vector<std::string> names = modules_run(*outcome);
  ASSERT_GE(names.size(), 3u) << outcome->out;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(names[i], "Quiet") << "a module that is not randomizable ran";
    if (i > 0) {
      EXPECT_NE(names[i], names[i - 1]) << "a module followed itself";
    }
    // No module that ran stored anything.
    EXPECT_EQ(SettingsStore(ConfigDir()).Load(names[i]).status, SettingsStore::Status::kMissing) << names[i];
  }
}

// The title bar names the module shown, not the mode.
TEST_F(LiveRun, ARandomRunsWindowIsNamedAfterTheModuleShown) {
  UmbraProcess umbra({"run", "--random", "--switch-after", "1", "--size", "160x120"}, Env());
  ASSERT_TRUE(wait_for_starts(umbra, 2, 8s)) << umbra.Out();
  // The title follows the module as it changes; the last one named is shown.
  std::string shown;
  const auto until = SteadyClock::now() + 3s;
  while (SteadyClock::now() < until) {
    const std::string out = umbra.Out();
    const size_t at = out.rfind("running ");
    const size_t end = out.find('\n', at);
    if (end == std::string::npos) continue;
    const std::string name = out.substr(at + 8, end - at - 8);
    if (find_window(fX->display(), "Umbra: " + name) != 0 && umbra.Out() == out) {
      shown = name;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(shown, "") << umbra.Out();
  EXPECT_EQ(find_window(fX->display(), "Umbra: random"), 0u);
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(3s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
}

TEST_F(LiveRun, NextKeyStartsTheNextModuleOfARandomRun) {
  UmbraProcess umbra({"run", "--random", "--size", "160x120"}, Env());
  const unsigned long window = wait_for_window(fX->display(), "Umbra: ", 3s);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(Focus("Umbra: "));
  ASSERT_EQ(xdotool(fX->Name(), {"key", "n"}), 0);
  std::this_thread::sleep_for(500ms);
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(3s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
  // Without n the first module would run for five minutes.
  EXPECT_EQ(modules_run(*outcome).size(), 2u) << outcome->out;
}

TEST_F(LiveRun, AClosedStandardOutputNeverEndsARun) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* line;  // what it prints
  };
  const Case cases[] = {
      {"a random run's lines", {"run", "--random", "--switch-after", "1", "--size", "160x120"}, "running "},
      // What modules print goes to standard error outside a trace, so a
      // closed standard output never meets it (see the command-line tests).
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ConfigDir());
    UmbraProcess umbra(c.args, Env());
    const auto until = SteadyClock::now() + 5s;
    while (umbra.Out().find(c.line) == std::string::npos && SteadyClock::now() < until)
      std::this_thread::sleep_for(20ms);
    ASSERT_NE(umbra.Out().find(c.line), std::string::npos) << umbra.Out();
    // As `| head -1` does; the run prints on (a module switch a second).
    umbra.CloseOut();
    const std::optional<Outcome> early = umbra.Wait(2500ms);
    ASSERT_FALSE(early) << "ended with status " << early->status << ": " << early->err;
    umbra.Signal(SIGTERM);
    const std::optional<Outcome> outcome = umbra.Wait(3s);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    // No complaint of ours; what the modules print themselves (Fringe's
    // tick line) goes to standard error and is theirs.
    EXPECT_EQ(outcome->err.find("umbra: "), std::string::npos) << outcome->err;
  }
}

// A random run of modules whose every Draw outlasts their turn: each turn is
// over before the run would look at its display, turn after turn.
class LiveRandomStall : public LiveTest {
 protected:
  struct Ending {
    const char* what;
    int signal;                      // or 0 for the input below
    std::vector<std::string> input;  // xdotool's arguments
  };

  void EndsOnEach(bool fullscreen, const std::vector<Ending>& endings) {
    // Stalling modules under the names of the built ones too, which they
    // hide: every module of the run stalls.
    TempDir modules;
    const fs::path stall = fs::path(UMBRA_TEST_PLUGIN_DIR) / "stall" / "Stall.so";
    std::set<std::string> names = {"StallA.so", "StallB.so"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(UMBRA_BUILD_MODULE_DIR, ec))
      if (entry.path().extension() == ".so") names.insert(entry.path().filename().string());
    for (const std::string& name : names) fs::copy_file(stall, modules / name);
    std::vector<std::string> args = {"run", "--random", "--switch-after", "1"};
    if (fullscreen) args.push_back("--fullscreen");
    else args.insert(args.end(), {"--size", "160x120"});
    for (const Ending& e : endings) {
      SCOPED_TRACE(e.what);
      fs::remove_all(ConfigDir());
      UmbraProcess umbra(args, Env({{"UMBRA_MODULE_PATH", modules.path().string()}}));
      // Once a second module has started, turns are running out.
      ASSERT_TRUE(wait_for_starts(umbra, 2, 8s)) << umbra.Out();
      if (e.signal) {
        umbra.Signal(e.signal);
      } else {
        if (!fullscreen) {
          ASSERT_TRUE(Focus("Umbra: "));
        }
        ASSERT_EQ(xdotool(fX->Name(), e.input), 0);
      }
      // The Draw under way (1.5 s) ends first; before the fix, the run never did.
      const auto sent = SteadyClock::now();
      const std::optional<Outcome> outcome = umbra.Wait(10s);
      ASSERT_TRUE(outcome) << "still running 10 s later";
      EXPECT_LE(SteadyClock::now() - sent, 4s);
      // A full-screen run ended by a signal says which, as every command
      // does; a window run ends with 0 either way.
      EXPECT_EQ(outcome->status, fullscreen && e.signal ? 128 + e.signal : 0) << outcome->err;
      // A run never writes the store.
      for (const std::string& name : modules_run(*outcome))
        EXPECT_EQ(SettingsStore(ConfigDir()).Load(name).status, SettingsStore::Status::kMissing) << name;
    }
  }
};

TEST_F(LiveRandomStall, AWindowRunEndsOnSignalsAndKeys) {
  EndsOnEach(false, {{"SIGTERM", SIGTERM, {}},
                     {"SIGINT", SIGINT, {}},
                     {"SIGHUP", SIGHUP, {}},
                     {"Esc", 0, {"key", "Escape"}}});
}

TEST_F(LiveRandomStall, AFullScreenRunEndsOnSignalsAndAnyInput) {
  EndsOnEach(true, {{"SIGTERM", SIGTERM, {}},
                    {"SIGINT", SIGINT, {}},
                    {"SIGHUP", SIGHUP, {}},
                    {"key", 0, {"key", "x"}},
                    {"button", 0, {"click", "1"}},
                    {"pointer", 0, {"mousemove_relative", "--", "40", "30"}}});
}

TEST(LiveRunWithoutDisplay, RunAndConfigSaySoInOneLinePointingToRender) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", "Probe"}, {"run", "Probe", "--fullscreen"}, {"config", "Probe", "--panel"}}) {
    const Outcome r = run_umbra(args, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(r.status, 1) << args[0];
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("umbra render"), std::string::npos) << r.err;
  }
}

TEST(LiveRunOptions, BadCombinationsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"run"},
      {"run", "Probe", "--random"},
      {"run", "--random", "--set", "delay=5"},
      {"run", "Probe", "--window-id", "0x400001", "--fullscreen"},
      {"run", "Probe", "--window-id", "window"},
      {"run", "Probe", "--window-id", "-3"},
      {"run", "--random", "--switch-after", "0"},
      // Below a second a run is mostly switching.
      {"run", "--random", "--switch-after", "0.999"},
      {"run", "--random", "--switch-after", "0.0000001"},
      {"run", "Probe", "--switch-after", "5"},
      {"run", "Probe", "--size", "0x10"},
      {"run", "Probe", "--set", "nosuchkey=1"},
  };
  for (const auto& args : cases) {
    const Outcome r = run_umbra(args, {{"DISPLAY", ""}});
    std::ostringstream line;
    for (const auto& a : args) line << a << ' ';
    EXPECT_EQ(r.status, 2) << line.str() << r.err;
  }
}

}  // namespace
}  // namespace umbra::test
