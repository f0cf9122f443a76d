// The choice of the live backend: the session's own (Wayland before X11),
// or the one --backend and $UMBRA_BACKEND force; what a live command says
// when its display is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "live_fixture.h"

namespace umbra::test {
namespace {

class LiveBackendTest : public LiveTest {};

TEST_F(LiveBackendTest, TheSessionOrTheForcedBackendIsUsedAndWhatIsMissingIsNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string says;  // in the first line of standard error; empty: nothing is said
  };
  const std::string x = fX->Name();
  // A socket with no compositor behind it, by its whole path (a bare name
  // sends libwayland looking in $XDG_RUNTIME_DIR).
  TempDir runtime;
  const std::string wayland = (runtime.path() / "wayland-9").string();
  const std::vector<Case> cases = {
      {"X11 only", {"monitors"}, {{"DISPLAY", x}, {"WAYLAND_DISPLAY", ""}}, 0, ""},
      // Both: Wayland first, and X11 (XWayland) for what Wayland does not serve yet.
      {"both, Wayland's", {"monitors"}, {{"DISPLAY", x}, {"WAYLAND_DISPLAY", wayland}}, 1,
       "(cannot connect to Wayland compositor " + wayland + ":"},
      {"both, X11's", {"run", "Probe", "--window-id", "0x1"}, {{"DISPLAY", x}, {"WAYLAND_DISPLAY", wayland}}, 1,
       "no window with id 0x1 on display"},
      {"forced x11", {"monitors", "--backend", "x11"}, {{"DISPLAY", x}, {"WAYLAND_DISPLAY", wayland}}, 0,
       ""},
      {"forced by the variable", {"monitors"}, {{"DISPLAY", x}, {"UMBRA_BACKEND", "x11"}}, 0, ""},
      {"neither",
       {"monitors"},
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       1,
       "no display to show a window on ($WAYLAND_DISPLAY is not set, $DISPLAY is not set); to draw into a file "
       "instead, use `umbra render MODULE -o FILE`"},
      {"Wayland only", {"run", "Probe", "--window-id", "0x1"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", wayland}}, 1,
       "(--window-id is not for Wayland sessions, $DISPLAY is not set)"},
      {"the saver, Wayland only", {"saver"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", wayland}}, 1,
       "(cannot connect to Wayland compositor " + wayland + ":"},
      {"forced wayland, not served", {"run", "Probe", "--window-id", "0x1", "--backend", "wayland"},
       {{"DISPLAY", x}, {"WAYLAND_DISPLAY", wayland}}, 1,
       "(backend wayland: --window-id is not for Wayland sessions)"},
      {"forced wayland", {"monitors", "--backend", "wayland"}, {{"DISPLAY", x}, {"WAYLAND_DISPLAY", ""}}, 1,
       "(backend wayland: $WAYLAND_DISPLAY is not set)"},
      {"forced x11 without X", {"config", "Probe", "--panel", "--backend", "x11"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", wayland}}, 1,
       "(backend x11: $DISPLAY is not set)"},
      {"an X display that is not there", {"run", "Probe", "--fullscreen"}, {{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", ""}}, 1,
       "(cannot open display :9999)"},
      {"the option over the variable", {"monitors", "--backend", "x11"}, {{"DISPLAY", x}, {"UMBRA_BACKEND", "wayland"}},
       0, ""},
      {"a variable naming none", {"monitors"}, {{"DISPLAY", x}, {"UMBRA_BACKEND", "mir"}}, 1,
       "$UMBRA_BACKEND is \"mir\": expected wayland or x11"},
      {"an option naming none", {"run", "Probe", "--backend", "mir"}, {{"DISPLAY", x}}, 2,
       "bad --backend \"mir\": expected wayland or x11"},
  };
  for (const Case& c : cases) {
    const Outcome r = run_umbra(c.args, Env(c.env));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (c.says.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
      continue;
    }
    ASSERT_FALSE(r.ErrLines().empty()) << c.what;
    EXPECT_NE(r.ErrLines()[0].find(c.says), std::string::npos) << c.what << ": " << r.err;
    // A usage error adds the command's synopsis; every other failure is one line.
    if (c.status == 1) {
      EXPECT_EQ(r.ErrLines().size(), 1u) << c.what << ": " << r.err;
    }
  }
}

// A full-screen run's module (it has the desktop's piece in its
// environment, empty when there is none) whose compositor went before it
// could connect leaves quietly, since the run says it once; by hand the
// same start says why it cannot.
TEST_F(LiveBackendTest, AnOutputsModuleLeavesQuietlyWhenItsCompositorWentBeforeItConnected) {
  TempDir runtime;
  const std::string wayland = (runtime.path() / "wayland-9").string();
  const std::map<std::string, std::string> env = Env({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", wayland}});
  const Outcome inRun =
      run_program({"/usr/bin/env", "UMBRA_SCREEN_PIECE=", UMBRA_BIN, "run", "Probe", "--output", "HEADLESS-1"}, env);
  EXPECT_EQ(inRun.status, 1);
  EXPECT_EQ(inRun.err, "");
  const Outcome byHand = run_umbra({"run", "Probe", "--output", "HEADLESS-1"}, env);
  EXPECT_EQ(byHand.status, 1);
  EXPECT_EQ(byHand.err, "umbra: no display to show a window on (cannot connect to Wayland compositor " + wayland +
                            ": No such file or directory); to draw into a file instead, use `umbra render MODULE -o "
                            "FILE`\n");
}

// A window run builds its module's inputs once before it draws: the
// defaults' instance and the run's, the description read once.
TEST_F(LiveBackendTest, AWindowRunBuildsTheModuleTwiceAndReadsItsDescriptionOnce) {
  TempDir dir;
  const std::filesystem::path plugin = dir.path() / "Chatty.so";
  std::filesystem::copy_file(std::string(UMBRA_TEST_PLUGIN_DIR) + "/chatty/Chatty.so", plugin);
  // A description that cannot be used: it is said once, and the run goes on.
  std::ofstream(dir.path() / "Chatty.settings") << "this is not a description\n";
  UmbraProcess umbra({"run", plugin.string(), "--size", "64x48", "--set", "delay=20000"}, Env());
  ASSERT_NE(wait_for_window(fX->display(), "Chatty", 3s), 0u);
  // A few frames (the module's chatter goes to standard error).
  std::this_thread::sleep_for(300ms);
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(3s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
  size_t built = 0, described = 0;
  for (const std::string& line : outcome->ErrLines()) {
    if (line == "probe built") ++built;
    if (line.find("Chatty.settings") != std::string::npos) ++described;
  }
  EXPECT_EQ(built, 2u) << outcome->err;
  EXPECT_EQ(described, 1u) << outcome->err;
  EXPECT_NE(outcome->err.find("probe frame 1"), std::string::npos) << outcome->err;
}

}  // namespace
}  // namespace umbra::test
