// The host with a real module: Melt, which works on the screen's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_picture.h"
#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

// The real modules are found in the build's module folder, as a user's run
// would find them.
const std::map<std::string, std::string> kRealModules{{"UMBRA_MODULE_PATH", ""}};

// Needs Melt's built module file. The skip is issued in SetUp, so gtest doesn't run the test body
// at all and a build without Melt reports skipped tests, not failures.
class WithMelt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(real_module("Melt"))) GTEST_SKIP() << "Melt is not built";
  }
};

// Runs the same command twice and compares the whole output, then checks the fixed lines at its
// start and end. A third run differs only in its seed, 98 for 99, and must give another trace.
TEST_F(WithMelt, TraceIsTheSameForTheSameSeed) {
  const std::vector<std::string> args{"trace", "Melt", "--size", "64x48", "--frames", "3", "--seed", "99", "--save"};
  const Outcome a = run_umbra(args, kRealModules);
  const Outcome b = run_umbra(args, kRealModules);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  const std::vector<std::string> lines = a.OutLines();
  // Stops here on a short log, since lines[0] to lines[3] are read below without a bounds check.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "construct Melt");
  // rfind with position 0 matches only at the start of the line, so the tick's number is left
  // open.
  EXPECT_EQ(lines[1].rfind("tick ", 0), 0u);
  EXPECT_EQ(lines[2], "seed 99");
  EXPECT_EQ(lines[3], "start 64 48 0");
  EXPECT_EQ(lines.back(), "info randomizable bool true");
  const Outcome c = run_umbra({"trace", "Melt", "--size", "64x48", "--frames", "3", "--seed", "98", "--save"},
                              kRealModules);
  EXPECT_NE(a.out, c.out);
}

TEST_F(WithMelt, SettingsStartWithTheEraseKeys) {
  const Outcome r = run_umbra({"settings", "Melt"}, kRealModules);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = r.OutLines();
  // The two lines are compared whole and by index: name, type, value and order all count, while
  // further settings may follow.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "eraseMode int32 -1");
  EXPECT_EQ(lines[1], "eraseSpeed int32 400");
}

TEST_F(WithMelt, ListedAsRandomizable) {
  const Outcome r = run_umbra({"list"}, kRealModules);
  // Searched for anywhere in the output, so other modules may be listed around it. The closing
  // newline makes randomizable=yes the end of its line.
  EXPECT_NE(r.out.find("Melt\t" + real_module("Melt").string() + "\trandomizable=yes\n"), std::string::npos)
      << r.out << r.err;
}

TEST_F(WithMelt, RendersAnAnimationThatMovesTheScreen) {
  TempDir dir;
  const Outcome r = run_umbra({"render", "Melt", "--size", "160x120", "--seconds", "1", "--seed", "4", "-o",
                               (dir / "melt.webp").string()},
                              kRealModules);
  ASSERT_EQ(r.status, 0) << r.err;
  const Animation a = decode_webp(dir / "melt.webp");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.width, 160);
  EXPECT_EQ(a.height, 120);
  EXPECT_GT(a.frames, 1);
  // The decoder gives each frame's end time, so the last one is the length of the whole clip: 1
  // second is 1000 ms.
  EXPECT_EQ(a.lastTimestampMs, 1000);

  // The last frame differs from the screen it started on.
  const Outcome start = run_umbra({"trace", "Melt", "--size", "160x120", "--frames", "0", "--png",
                                   (dir / "start.png").string()},
                                  kRealModules);
  ASSERT_EQ(start.status, 0) << start.err;
  // Size, length and seed repeat those of the animation above, so this picture belongs to the same
  // run.
  ASSERT_EQ(run_umbra({"render", "Melt", "--size", "160x120", "--seconds", "1", "--seed", "4", "-o",
                       (dir / "end.png").string()},
                      kRealModules)
                .status,
            0);
  EXPECT_NE(decode_png(dir / "start.png").rgb, decode_png(dir / "end.png").rgb);
}

}  // namespace
}  // namespace umbra::test
