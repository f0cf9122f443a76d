// The configuration panel: drawn into a picture (`umbra panel`) and shown
// in a window beside a live preview (`umbra config`).
#include <gtest/gtest.h>

#include <filesystem>

#include "host_picture.h"
#include "live_fixture.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

const std::map<std::string, std::string> kRealModules{{"UMBRA_MODULE_PATH", ""}};

// Pixels of the rows [top, bottom) that are not the panel's grey.
int64_t ink(const Picture& p, int top, int bottom) {
  int64_t n = 0;
  for (int y = std::max(0, top); y < std::min(bottom, p.height); ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      if (px[0] != 216 || px[1] != 216 || px[2] != 216) ++n;
    }
  return n;
}

TEST(PanelPicture, HoldsTheTitleAndTheCreditsOnThePanelsGrey) {
  if (!fs::exists(real_module("Tendril"))) GTEST_SKIP() << "Tendril is not built";
  TempDir dir;
  const Outcome r = run_umbra({"panel", "Tendril", "-o", (dir / "panel.png").string()}, kRealModules);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"panel.png"}) << "a temporary file was left";
  const Picture p = decode_png(dir / "panel.png");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.width, 360);
  EXPECT_EQ(p.height, 240);
  // The title line starts 4 pixels down and is 12-point bold text; the
  // credits follow below it; the margin above the title stays empty.
  EXPECT_EQ(ink(p, 0, 4), 0);
  EXPECT_GT(ink(p, 4, 18), 100) << "no title";
  EXPECT_GT(ink(p, 24, 80), 100) << "no credits";
  EXPECT_EQ(ink(p, 200, 240), 0) << "text where the credits cannot reach";
}

TEST(PanelPicture, AModuleThatFillsNothingGivesAnEmptyPanel) {
  TempDir dir;
  const Outcome r = run_umbra({"panel", "Probe", "-o", (dir / "p.png").string(), "--size", "100x50"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = decode_png(dir / "p.png");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.width, 100);
  EXPECT_EQ(p.height, 50);
  EXPECT_EQ(ink(p, 0, 50), 0);
}

TEST(PanelPicture, AnUnwritableOutputFailsAndLeavesNothing) {
  TempDir dir;
  const Outcome r = run_umbra({"panel", "Probe", "-o", (dir / "missing" / "p.png").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_TRUE(dir.Entries().empty());
}

using LiveConfig = LiveTest;

TEST_F(LiveConfig, ShowsThePanelBesideALivePreviewUntilQ) {
  if (!fs::exists(real_module("Tendril"))) GTEST_SKIP() << "Tendril is not built";
  std::map<std::string, std::string> env = Env(kRealModules);
  env["UMBRA_MODULE_PATH"] = "";
  UmbraProcess umbra({"config", "Tendril", "--panel"}, env);
  const unsigned long window = wait_for_window(fX->display(), "Tendril settings", 3s);
  ASSERT_NE(window, 0u);
  // The panel's grey, and the preview's drawing beside it.
  WindowPicture picture;
  EXPECT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return p.Count(216, 216, 216) > 360 * 200; },
                             &picture))
      << picture.width << "x" << picture.height << " ok " << picture.ok << ", grey " << picture.Count(216, 216, 216);
  ASSERT_TRUE(Focus("Tendril settings"));
  ASSERT_EQ(xdotool(fX->Name(), {"key", "q"}), 0);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
}

}  // namespace
}  // namespace umbra::test
