// `umbra render`: what lands in each kind of output, sampled on the virtual
// clock, and that a failed output leaves nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host_picture.h"
#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

TEST(Render, PngHoldsTheLastFrameAtTheViewSize) {
  TempDir dir;
  const Outcome r = run_umbra({"render", "Probe", "--size", "33x17", "--frames", "4", "--seed", "5", "-o",
                               (dir / "last.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");  // no progress line: standard error is no terminal here
  const Picture p = decode_png(dir / "last.png");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.width, 33);
  EXPECT_EQ(p.height, 17);
  EXPECT_FALSE(p.hasAlpha);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"last.png"});  // no temporary left
}

// Probe's Draws start every 20 ms; at 100 frames a second the samples fall
// at 0, 10, 20 … ms, so frames 2k and 2k+1 both show Draw k's work. The last
// frame of a four-frame render is the one after Draw 1: Probe's line on row 1.
TEST(Render, SamplesFollowTheVirtualClock) {
  TempDir dir;
  const std::string out = (dir / "f").string() + "/";
  const Outcome r =
      run_umbra({"render", "Probe", "--size", "8x6", "--frames", "4", "--fps", "100", "--seed", "1", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Picture> frames;
  for (int i = 0; i < 4; ++i) {
    frames.push_back(decode_png(dir / "f" / ("frame-00000" + std::to_string(i) + ".png")));
    ASSERT_TRUE(frames.back().ok) << i;
    EXPECT_EQ(frames.back().width, 8);
    EXPECT_EQ(frames.back().height, 6);
  }
  EXPECT_EQ(frames[0].rgb, frames[1].rgb);
  EXPECT_NE(frames[1].rgb, frames[2].rgb);
  EXPECT_EQ(frames[2].rgb, frames[3].rgb);
  // Row 1 of the last frame is Probe's line of frame 1: colour (40, 200, 100).
  const uint8_t* row1 = frames[3].rgb.data() + 1 * 8 * 3;
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(row1[x * 3 + 0], 40) << x;
    EXPECT_EQ(row1[x * 3 + 1], 200) << x;
    EXPECT_EQ(row1[x * 3 + 2], 100) << x;
  }
  const Picture still = [&] {
    const std::string png = (dir / "still.png").string();
    EXPECT_EQ(run_umbra({"render", "Probe", "--size", "8x6", "--frames", "4", "--fps", "100", "--seed", "1",
                         "-o", png}).status, 0);
    return decode_png(png);
  }();
  EXPECT_EQ(still.rgb, frames[3].rgb);
}

// Inside a long Draw the clock moves in its snoozes, and frames are taken
// there too: Probe pausing 30 x 5 ms in Draw 0 passes all ten sample times of
// 100 frames a second, so the render ends within that one Draw.
TEST(Render, SamplesInsideALongDraw) {
  TempDir dir;
  const Outcome r = run_umbra({"render", "Probe", "--size", "8x6", "--frames", "10", "--fps", "100", "--set",
                               "steps=30", "--set", "delay=1000000", "-o", (dir / "f").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("frame-00000" + std::to_string(i) + ".png");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "f")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

TEST(Render, WebpIsAnAnimationOfTheRequestedLength) {
  TempDir dir;
  const fs::path out = dir / "clip.webp";
  const Outcome r = run_umbra({"render", "Probe", "--size", "40x30", "--seconds", "0.5", "--fps", "20", "--seed",
                               "2", "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Animation a = decode_webp(out);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.width, 40);
  EXPECT_EQ(a.height, 30);
  EXPECT_EQ(a.loopCount, 0);
  // Probe changes the picture at every Draw (every 20 ms), so each of the
  // ten 50 ms frames differs from the one before.
  EXPECT_EQ(a.frames, 10);
  EXPECT_EQ(a.lastTimestampMs, 500);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"clip.webp"});
}

TEST(Render, FolderGetsNumberedFramesAndMayExistAlready) {
  TempDir dir;
  fs::create_directory(dir / "existing");
  for (const fs::path& out : {dir / "existing", dir / "made" / "deeper"}) {
    const Outcome r = run_umbra({"render", "Probe", "--size", "12x9", "--frames", "3", "-o", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}));
    const Picture p = decode_png(out / "frame-000002.png");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.width, 12);
    EXPECT_EQ(p.height, 9);
  }
}

// A render into a folder of an earlier render's frames replaces them all:
// no frame of the longer render before stays.
TEST(Render, FramesOfAnEarlierRenderAreReplaced) {
  TempDir dir;
  const fs::path out = dir / "frames";
  ASSERT_EQ(run_umbra({"render", "Probe", "--size", "12x9", "--frames", "10", "-o", out.string()}).status, 0);
  // A new folder has the usual mode, one replaced keeps its own.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(out).permissions()), 0777 & ~mask);
  fs::permissions(out, static_cast<fs::perms>(0750));
  const Outcome r = run_umbra({"render", "Probe", "--size", "16x8", "--frames", "3", "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(static_cast<mode_t>(fs::status(out).permissions()), 0750u);
  EXPECT_EQ(entries(out), (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}));
  EXPECT_EQ(decode_png(out / "frame-000002.png").width, 16);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frames"});  // no hidden folder left
}

// What is not a folder of frames is not ours to replace: a folder with any
// other file in it, and a file where the folder would be. Refused as a
// mistake on the command line, everything left as it was.
TEST(Render, AFolderHoldingOtherFilesIsRefused) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;  // into the folder "frames"
  } cases[] = {
      {"a file of the user's", [](const fs::path& f) { std::ofstream(f / "notes.txt") << "mine"; }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f / "frame-000005.png"); }},
      {"a file named like a frame that is no PNG",
       [](const fs::path& f) { std::ofstream(f / "frame-000001.png") << "not a picture"; }},
      {"a link named like a frame",
       [](const fs::path& f) { fs::create_symlink("/etc/hostname", f / "frame-000007.png"); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path folder = dir / "frames";
    ASSERT_EQ(run_umbra({"render", "Probe", "--size", "8x6", "--frames", "2", "-o", folder.string()}).status, 0);
    c.plant(folder);
    const std::vector<std::string> before = entries(folder);
    const Outcome r = run_umbra({"render", "Probe", "--size", "8x6", "--frames", "1", "-o", folder.string()});
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
    ASSERT_FALSE(r.ErrLines().empty()) << c.what;
    EXPECT_EQ(r.ErrLines()[0].rfind("umbra: " + folder.string() + " holds files that are not frames of a render", 0),
              0u)
        << r.ErrLines()[0];
    EXPECT_EQ(entries(folder), before) << c.what;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frames"}) << c.what;
  }
  TempDir dir;
  { std::ofstream(dir / "notes") << "mine"; }
  const Outcome r = run_umbra({"render", "Probe", "--frames", "1", "-o", (dir / "notes").string()});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"notes"});
}

// A link to a folder: the frames go into the folder it names, and the link
// stays a link.
TEST(Render, ALinkToAFolderKeepsPointingAtTheFrames) {
  TempDir dir;
  fs::create_directory(dir / "real");
  fs::create_directory_symlink("real", dir / "link");
  const Outcome r = run_umbra({"render", "Probe", "--size", "8x6", "--frames", "2", "-o", (dir / "link").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_TRUE(decode_png(dir / "real" / "frame-000001.png").ok);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link", "real"}));
}

// WebP holds at most 16383 pixels a side: a larger view is refused before
// anything runs, as a mistake on the command line.
TEST(Render, AViewLargerThanWebpTakesIsRefused) {
  TempDir dir;
  const fs::path out = dir / "wide.webp";
  const Outcome r = run_umbra({"render", "Probe", "--size", "16384x16", "--frames", "1", "-o", out.string()});
  EXPECT_EQ(r.status, 2) << r.err;
  ASSERT_FALSE(r.ErrLines().empty());
  EXPECT_EQ(r.ErrLines()[0], "umbra: cannot write " + out.string() +
                                 ": 16384x16 is larger than WebP allows (at most 16383 pixels a side)");
  EXPECT_TRUE(dir.Entries().empty());
  // The largest it takes works.
  ASSERT_EQ(run_umbra({"render", "Probe", "--size", "16383x2", "--frames", "2", "-o", out.string()}).status, 0);
  EXPECT_EQ(decode_webp(out).width, 16383);
}

TEST(Render, DefaultLengthIsFiveSecondsAtThirtyFrames) {
  TempDir dir;
  const Outcome r = run_umbra({"render", "Probe", "--size", "4x4", "-o", (dir / "a.webp").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Animation a = decode_webp(dir / "a.webp");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.lastTimestampMs, 5000);
}

TEST(Render, ScreenPictureIsWhatTheViewStartsWith) {
  TempDir dir;
  // A first render makes the picture; a zero-frame trace shows the view as
  // it starts.
  const std::string picture = (dir / "pic.png").string();
  ASSERT_EQ(run_umbra({"render", "Probe", "--size", "20x10", "--frames", "1", "-o", picture}).status, 0);
  const std::string shown = (dir / "shown.png").string();
  const Outcome r = run_umbra({"trace", "Probe", "--size", "20x10", "--frames", "0", "--screen", picture,
                               "--png", shown});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(decode_png(shown).rgb, decode_png(picture).rgb);
  // Scaled to a view of another size: a 2x view repeats each pixel.
  const std::string big = (dir / "big.png").string();
  ASSERT_EQ(run_umbra({"trace", "Probe", "--size", "40x20", "--frames", "0", "--screen", picture, "--png", big})
                .status,
            0);
  const Picture small = decode_png(picture), large = decode_png(big);
  ASSERT_TRUE(large.ok);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(large.rgb[(y * 40 + x) * 3 + c], small.rgb[((y / 2) * 20 + x / 2) * 3 + c]) << x << "," << y;
}

TEST(Render, BuiltInScreenIsAPictureNotABlank) {
  TempDir dir;
  const std::string shown = (dir / "shown.png").string();
  ASSERT_EQ(run_umbra({"trace", "Probe", "--size", "320x240", "--frames", "0", "--png", shown}).status, 0);
  const Picture p = decode_png(shown);
  ASSERT_TRUE(p.ok);
  std::set<uint32_t> colours;
  for (size_t i = 0; i < p.rgb.size(); i += 3)
    colours.insert(p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2]);
  EXPECT_GT(colours.size(), 20u);
}

TEST(Render, UnwritableOutputFailsBeforeRunningAndLeavesNothing) {
  TempDir dir;
  const std::vector<fs::path> outs = {dir / "missing-folder" / "x.webp", dir / "missing-folder" / "x.png"};
  for (const fs::path& out : outs) {
    const Outcome r = run_umbra({"render", "Probe", "--frames", "2", "-o", out.string()});
    EXPECT_EQ(r.status, 1) << out;
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_NE(r.err.find("cannot write " + out.string()), std::string::npos) << r.err;
  }
  // A file where the folder should be.
  { std::ofstream(dir / "plain") << "x"; }
  const Outcome r = run_umbra({"render", "Probe", "--frames", "2", "-o", (dir / "plain" / "sub/").string()});
  EXPECT_EQ(r.status, 1);
  const Outcome t = run_umbra({"trace", "Probe", "--png", (dir / "missing-folder" / "t.png").string()});
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.out, "");  // nothing ran
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plain"});
}

TEST(Render, UnreadableScreenPictureIsAnError) {
  TempDir dir;
  { std::ofstream(dir / "bad.png") << "not a png"; }
  const Outcome r = run_umbra({"render", "Probe", "--screen", (dir / "bad.png").string(), "-o",
                               (dir / "x.webp").string()});
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.ErrLines().size(), 1u);
  EXPECT_NE(r.err.find("bad.png"), std::string::npos);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bad.png"});
}

}  // namespace
}  // namespace umbra::test
