// Full-screen runs on Wayland: a layer-shell surface over every output, each
// drawn by its module's own process, ended by input.
#include <chrono>

#include "live_x11.h"
#include "wayland_fixture.h"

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

TEST_F(WaylandTest, APointerMoveEndsTheRun) {
  UmbraProcess run(kProbe, Env());
  ASSERT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) << run.Out();
  ASSERT_EQ(fSway->MovePointerFar(), 0);
  const auto moved = SteadyClock::now();
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended) << "the run went on after the pointer moved";
  EXPECT_LT(SteadyClock::now() - moved, 1s);
  EXPECT_EQ(ended->status, 0) << ended->err;
  EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
}

TEST_F(WaylandTest, AnOutputAddedDuringTheRunGetsItsOwnModule) {
  UmbraProcess run(kProbe, Env());
  if (!WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) {
    run.Signal(SIGTERM);
    FAIL() << "no module on HEADLESS-1: " << run.Wait(2s).value_or(Outcome{}).err;
  }
  ASSERT_TRUE(fSway->AddOutput());
  EXPECT_TRUE(WaitForColour("HEADLESS-2", 0, 0, 64, 5s));
  run.Signal(SIGTERM);
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 143) << ended->err;
}

TEST_F(WaylandTest, TheCompositorGoingAwayEndsTheRunInOneLine) {
  UmbraProcess run(kProbe, Env());
  ASSERT_TRUE(WaitForColour("HEADLESS-1", 0, 0, 64, 5s)) << run.Out();
  fSway->Kill();
  const std::optional<Outcome> ended = run.Wait(3s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 1);
  EXPECT_EQ(ended->err, "umbra: the Wayland compositor went away\n");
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

}  // namespace
}  // namespace umbra::test
