// The pieces of video output: the colour conversion, the clip's frame size
// and rate, and the program pipe that feeds ffmpeg.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Canvas.h"
#include "base/HostError.h"
#include "output/ProgramPipe.h"
#include "output/VideoClip.h"
#include "output/Yuv420.h"
#include "host_process.h"

namespace umbra::test {
namespace {

struct Yuv {
  int y, u, v;
};

Yuv convert_one(rgb_color c) {
  Canvas canvas(2, 2);
  canvas.Fill(pack_opaque(c));
  std::vector<uint8> out(yuv420_size(2, 2));
  canvas_to_yuv420(canvas, 2, 2, out.data());
  return {out[0], out[4], out[5]};
}

// BT.709 in the studio range, rounded to the nearest level.
TEST(Yuv420, ColoursConvertToBt709StudioRange) {
  const struct {
    rgb_color rgb;
    Yuv yuv;
  } cases[] = {
      {{0, 0, 0, 255}, {16, 128, 128}},     {{255, 255, 255, 255}, {235, 128, 128}},
      {{128, 128, 128, 255}, {126, 128, 128}}, {{255, 0, 0, 255}, {63, 102, 240}},
      {{0, 255, 0, 255}, {173, 42, 26}},    {{0, 0, 255, 255}, {32, 240, 118}},
      // Alpha is ignored, as when the canvas is shown.
      {{255, 0, 0, 0}, {63, 102, 240}},
  };
  for (const auto& c : cases) {
    const Yuv got = convert_one(c.rgb);
    EXPECT_EQ(got.y, c.yuv.y) << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
    EXPECT_EQ(got.u, c.yuv.u) << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
    EXPECT_EQ(got.v, c.yuv.v) << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
  }
}

// A 3 x 3 red canvas: in a 4 x 4 frame its last row and column are padded
// with black, which counts in the edge blocks; in a 3 x 3 frame the edge
// blocks have only the pixels there are.
TEST(Yuv420, EdgesArePaddedBlackOrLeftOut) {
  Canvas canvas(3, 3);
  canvas.Fill(pack_opaque({255, 0, 0, 255}));
  {
    std::vector<uint8> out(yuv420_size(4, 4));
    ASSERT_EQ(out.size(), 16u + 2 * 4);
    canvas_to_yuv420(canvas, 4, 4, out.data());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(out[y * 4 + x], (x < 3 && y < 3) ? 63 : 16) << x << "," << y;
    const uint8* cr = out.data() + 16 + 4;
    EXPECT_EQ(cr[0], 240);  // four red pixels
    EXPECT_EQ(cr[1], 184);  // two red, two black: 128 + 112 / 2
    EXPECT_EQ(cr[2], 184);
    EXPECT_EQ(cr[3], 156);  // one red, three black
  }
  {
    std::vector<uint8> out(yuv420_size(3, 3));
    ASSERT_EQ(out.size(), 9u + 2 * 4);
    canvas_to_yuv420(canvas, 3, 3, out.data());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], 63);
    const uint8* cr = out.data() + 9 + 4;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cr[i], 240) << i;
  }
}

// Chroma is the mean of its block: a block half black, half white is grey.
TEST(Yuv420, ChromaIsTheMeanOfItsBlock) {
  Canvas canvas(4, 2);
  canvas.Fill(pack_opaque({0, 0, 0, 255}));
  canvas.FillRect(BRect(0, 0, 0, 1), pack_opaque({255, 0, 0, 255}));
  canvas.FillRect(BRect(1, 0, 1, 1), pack_opaque({0, 255, 255, 255}));
  std::vector<uint8> out(yuv420_size(4, 2));
  canvas_to_yuv420(canvas, 4, 2, out.data());
  const uint8* cb = out.data() + 8;
  const uint8* cr = cb + 2;
  // Red and cyan side by side average to grey; the black block is grey too.
  EXPECT_EQ(cb[0], 128);
  EXPECT_EQ(cr[0], 128);
  EXPECT_EQ(cb[1], 128);
  EXPECT_EQ(cr[1], 128);
}

TEST(VideoClip, FrameSizeIsEvenForH264Only) {
  const struct {
    ViewSize view;
    VideoCodec codec;
    int32 width, height;
  } cases[] = {
      {{640, 480}, VideoCodec::kH264, 640, 480}, {{33, 17}, VideoCodec::kH264, 34, 18},
      {{1, 1}, VideoCodec::kH264, 2, 2},         {{32, 17}, VideoCodec::kH264, 32, 18},
      {{33, 17}, VideoCodec::kVp9, 33, 17},      {{1, 1}, VideoCodec::kVp9, 1, 1},
  };
  for (const auto& c : cases) {
    const ViewSize got = VideoClip::FrameSize(c.view, c.codec);
    EXPECT_EQ(got.width, c.width) << c.view.width << "x" << c.view.height;
    EXPECT_EQ(got.height, c.height) << c.view.width << "x" << c.view.height;
  }
}

TEST(VideoClip, RatesAreExactFractions) {
  const struct {
    double fps;
    const char* text;
  } cases[] = {
      {30, "30"},          {1000, "1000"},       {1, "1"},
      {12.5, "25/2"},      {0.5, "1/2"},         {29.97, "2997/100"},
      {23.976, "2997/125"}, {30000.0 / 1001.0, "30000/1001"}, {24000.0 / 1001.0, "24000/1001"},
      {1.0 / 3.0, "1/3"},  {0.001, "1/1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(VideoClip::RateText(c.fps), c.text) << c.fps;
  // An irrational rate gets a close fraction of modest terms.
  const std::string pi = VideoClip::RateText(3.14159265358979);
  const size_t slash = pi.find('/');
  ASSERT_NE(slash, std::string::npos);
  EXPECT_NEAR(std::stod(pi.substr(0, slash)) / std::stod(pi.substr(slash + 1)), 3.14159265358979, 1e-9);
  EXPECT_LE(std::stoll(pi.substr(slash + 1)), 1000000);
}

TEST(ProgramPipe, FindsProgramsOnPath) {
  EXPECT_FALSE(find_program("sh").empty());
  EXPECT_TRUE(find_program("no-such-program-for-umbra").empty());
  EXPECT_TRUE(find_program("").empty());
  EXPECT_EQ(find_program("/bin/sh"), std::filesystem::path("/bin/sh"));
  EXPECT_TRUE(find_program("/no/such/sh").empty());
}

TEST(ProgramPipe, ReportsHowTheProgramEnded) {
  const struct {
    std::string script;
    std::string outcome;
  } cases[] = {
      {"cat >/dev/null", ""},
      {"cat >/dev/null; echo 'first' >&2; echo 'it went wrong' >&2; exit 3", "sh failed with status 3: it went wrong"},
      {"kill -9 $$", "sh was killed by signal 9"},
  };
  for (const auto& c : cases) {
    ProgramPipe pipe("/bin/sh", {"-c", c.script});
    const std::string text(1000, 'x');
    pipe.Write(text.data(), text.size());
    const std::string outcome = pipe.Finish();
    EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << c.script << ": " << outcome;
    if (c.outcome.empty()) {
      EXPECT_EQ(outcome, "");
    }
  }
}

// Writing to a program that no longer reads fails instead of raising
// SIGPIPE, which would end this test program.
TEST(ProgramPipe, WritingToAnEndedProgramFails) {
  ProgramPipe pipe("/bin/sh", {"-c", "exit 0"});
  const std::vector<char> block(1 << 20, 'x');
  bool failed = false;
  for (int i = 0; i < 64 && !failed; ++i) failed = !pipe.Write(block.data(), block.size());
  EXPECT_TRUE(failed);
  EXPECT_FALSE(pipe.Write("x", 1));
  EXPECT_EQ(pipe.Finish(), "");
}

// The descriptor given as fd 3 is where the program writes its output.
TEST(ProgramPipe, PassesDescriptorThree) {
  TempDir dir;
  const std::filesystem::path file = dir / "out";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    ProgramPipe pipe("/bin/sh", {"-c", "cat >&3"}, fd);
    ASSERT_TRUE(pipe.Write("hello", 5));
    EXPECT_EQ(pipe.Finish(), "");
  }
  close(fd);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "hello");
}

// A program given up on is killed and reaped at once, not waited for: no
// process and no zombie is left.
TEST(ProgramPipe, GivingUpKillsTheProgram) {
  pid_t child = -1;
  {
    ProgramPipe pipe("/bin/sh", {"-c", "exec sleep 1000"});
    child = pipe.pid();
    ASSERT_GT(child, 0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProgramPipe, AMissingProgramIsAHostError) {
  try {
    ProgramPipe pipe("/no/such/program", {});
    const std::string outcome = pipe.Finish();
    // posix_spawn may report the failed exec as the child's status 127.
    EXPECT_NE(outcome, "");
  } catch (const HostError& e) {
    EXPECT_EQ(e.status(), 1);
  }
}

}  // namespace
}  // namespace umbra::test
