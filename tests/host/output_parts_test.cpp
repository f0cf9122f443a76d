// Outputs in the program itself. The WebP animation encoded in segments side
// by side: the same animation as one encoded in one piece (frames,
// durations, loop), each frame close to its picture, whatever way the frames
// are cut; nothing left behind by one that is given up. The frame folder
// given `force`: the frames among the other files, none of those touched.
#include <gtest/gtest.h>

#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Canvas.h"
#include "base/HostError.h"
#include "host_process.h"
#include "output/FrameFolder.h"
#include "output/WebpAnimation.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

constexpr int32 kWidth = 96;
constexpr int32 kHeight = 64;

// Frame i of a picture that changes in every way an animation does: a
// gradient that shifts (the whole view changes), a square that moves over a
// still background (a small part changes), and runs of frames that repeat
// the one before exactly.
Canvas source_frame(int i) {
  Canvas canvas(kWidth, kHeight);
  const int phase = i < 12 ? i * 9 : 12 * 9;
  for (int32 y = 0; y < kHeight; ++y) {
    pixel_t* row = canvas.WritableRow(y);
    for (int32 x = 0; x < kWidth; ++x)
      row[x] = pack_opaque(rgb_color{static_cast<uint8>(x * 2 + phase), static_cast<uint8>(y * 3),
                                     static_cast<uint8>(128 + phase), 255});
  }
  const int step = i < 12 ? 0 : (i < 20 ? i - 12 : (i < 26 ? 8 : i - 18));  // 20…25: held still
  canvas.FillRect(BRect(4 + step * 6, 10, 19 + step * 6, 25), pack_opaque(rgb_color{250, 250, 40, 255}));
  return canvas;
}
constexpr int kFrames = 36;

// What changed from source frame i - 1 to i, as a recording hands it on: a
// box around the pixels that differ (none for a frame held still), the
// whole frame for the first.
std::vector<PixelBox> source_changes(int i) {
  if (i == 0) return {PixelBox{0, 0, kWidth, kHeight}};
  const Canvas before = source_frame(i - 1), now = source_frame(i);
  int32 left = kWidth, top = kHeight, right = -1, bottom = -1;
  for (int32 y = 0; y < kHeight; ++y)
    for (int32 x = 0; x < kWidth; ++x)
      if (before.at(x, y) != now.at(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {PixelBox{left, top, right - left + 1, bottom - top + 1}};
}

struct Decoded {
  bool ok = false;
  int width = 0, height = 0, loopCount = -1;
  std::vector<int> timestamps;            // end of each frame, ms
  std::vector<std::vector<uint8_t>> rgba;  // each frame as shown
};

Decoded decode(const fs::path& file) {
  Decoded out;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return out;
  options.color_mode = MODE_RGBA;
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return out;
  WebPAnimInfo info;
  out.ok = WebPAnimDecoderGetInfo(decoder, &info) != 0;
  out.width = static_cast<int>(info.canvas_width);
  out.height = static_cast<int>(info.canvas_height);
  out.loopCount = static_cast<int>(info.loop_count);
  while (out.ok && WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    out.ok = WebPAnimDecoderGetNext(decoder, &pixels, &timestamp) != 0;
    if (!out.ok) break;
    out.timestamps.push_back(timestamp);
    out.rgba.emplace_back(pixels, pixels + static_cast<size_t>(out.width) * out.height * 4);
  }
  WebPAnimDecoderDelete(decoder);
  return out;
}

// Renders the source frames at 10 frames a second (100 ms each).
void encode(const fs::path& file, const WebpAnimation::Plan& plan) {
  FrameOutputSetup setup;
  setup.size = ViewSize{kWidth, kHeight};
  setup.frames = kFrames;
  WebpAnimation animation(file, setup, plan);
  for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(animation.Add(source_frame(i), source_changes(i), i, i * 100000));
  animation.Finish(kFrames * 100000);
}

// Mean difference per channel of a shown frame against its picture; the
// picture a frame shows is the source frame of its start time.
double mean_difference(const std::vector<uint8_t>& rgba, const Canvas& picture) {
  double total = 0;
  for (int32 y = 0; y < kHeight; ++y)
    for (int32 x = 0; x < kWidth; ++x) {
      const rgb_color c = unpack(picture.at(x, y));
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
      total += std::abs(p[0] - c.red) + std::abs(p[1] - c.green) + std::abs(p[2] - c.blue);
      EXPECT_EQ(p[3], 255) << "transparent at " << x << "," << y;
    }
  return total / (3.0 * kWidth * kHeight);
}

TEST(WebpSegments, AnyCutGivesTheAnimationOfOnePiece) {
  const WebpAnimation::Plan onePiece{1e9, 1000000, 1, 4};
  const struct {
    const char* what;
    WebpAnimation::Plan plan;
  } cases[] = {
      {"segments of a few views' work, three at once", {3, 1000, 3, 6}},
      {"every frame a segment (each a still image to libwebp)", {1, 1, 4, 4}},
      {"short segments one at a time", {2, 3, 1, 1}},
      {"long segments, many encoders", {1e9, 7, 8, 64}},
  };
  TempDir dir;
  encode(dir / "one.webp", onePiece);
  const Decoded expected = decode(dir / "one.webp");
  ASSERT_TRUE(expected.ok);
  // Frames that repeat the one before are merged into it: fewer frames
  // than pictures, their durations added.
  EXPECT_LT(expected.timestamps.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(expected.timestamps.back(), kFrames * 100);
  for (const auto& c : cases) {
    const fs::path file = dir / (std::string(c.what).substr(0, 8) + ".webp");
    encode(file, c.plan);
    const Decoded got = decode(file);
    ASSERT_TRUE(got.ok) << c.what;
    EXPECT_EQ(got.width, kWidth) << c.what;
    EXPECT_EQ(got.height, kHeight) << c.what;
    EXPECT_EQ(got.loopCount, 0) << c.what;
    EXPECT_EQ(got.timestamps, expected.timestamps) << c.what;
    int start = 0;
    for (size_t f = 0; f < got.rgba.size() && f < expected.rgba.size(); ++f) {
      const Canvas picture = source_frame(start / 100);
      // Lossy: no farther from the picture than the frame of the one piece
      // (a key frame starts afresh where the one piece builds on earlier
      // frames), and a frame shown at the wrong time would be far off.
      const double bound = mean_difference(expected.rgba[f], picture) + 0.5;
      EXPECT_LT(mean_difference(got.rgba[f], picture), bound) << c.what << ", frame at " << start << " ms";
      start = got.timestamps[f];
    }
  }
  EXPECT_EQ(dir.Entries().size(), 1 + std::size(cases));  // no temporary left
}

// Given up half way (an interrupted render destroys it unfinished): the
// encoders stop and no file is left, not even a temporary.
TEST(WebpSegments, GivenUpLeavesNothing) {
  TempDir dir;
  {
    FrameOutputSetup setup;
    setup.size = ViewSize{kWidth, kHeight};
    setup.frames = 1000;
    WebpAnimation animation(dir / "a.webp", setup, WebpAnimation::Plan{1, 2, 3, 3});
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(animation.Add(source_frame(i), source_changes(i), i, i * 100000));
  }
  EXPECT_TRUE(dir.Entries().empty());
}

// Frames of every size a view may have, on few cores and on many: what the
// plan holds in memory at once (frames queued, each encoder's pictures, the
// frame compared with) stays within a fixed budget, except for frames so
// large that one of each is already more.
TEST(WebpSegments, PlansKeepMemoryBounded) {
  const ViewSize sizes[] = {{1, 1}, {320, 240}, {1920, 1080}, {3840, 2160}, {8192, 8192}, {16383, 16383}};
  for (const ViewSize size : sizes) {
    for (const unsigned cores : {1u, 2u, 64u}) {
      const WebpAnimation::Plan plan = WebpAnimation::PlanFor(size, cores);
      const double frameBytes = 4.0 * size.width * size.height;
      const double held = (static_cast<double>(plan.queuedFrames) + plan.inFlight * 5 + 1) * frameBytes;
      const bool least = plan.inFlight == 1 && plan.queuedFrames == 1;
      EXPECT_TRUE(held <= 600.0 * 1024 * 1024 || least) << size.width << "x" << size.height << " on " << cores;
      EXPECT_GE(plan.inFlight, 1);
      EXPECT_LE(plan.inFlight, static_cast<int>(cores));
      EXPECT_GE(plan.queuedFrames, 1);
      EXPECT_GE(plan.segmentFrames, 1);
    }
  }
  // Full-HD frames still get several cores.
  EXPECT_GE(WebpAnimation::PlanFor({1920, 1080}, 64).inFlight, 4);
}

void render_frames(const fs::path& folder, int count, bool force) {
  FrameOutputSetup setup;
  setup.size = ViewSize{kWidth, kHeight};
  setup.frames = count;
  setup.force = force;
  FrameFolder frames(folder, setup);
  for (int i = 0; i < count; ++i) ASSERT_TRUE(frames.Add(source_frame(i), source_changes(i), i, i * 100000));
  frames.Finish(count * 100000);
}

TEST(FrameFolderForce, FramesGoAmongOtherFilesAndNoneOfThemIsTouched) {
  TempDir dir;
  const fs::path folder = dir / "f";
  render_frames(folder, 5, false);
  { std::ofstream(folder / "notes.txt") << "mine"; }
  fs::create_directory(folder / "sub");
  { std::ofstream(folder / "sub" / "frame-000000.png") << "mine too"; }
  EXPECT_THROW(render_frames(folder, 2, false), HostError);
  render_frames(folder, 2, true);
  // The earlier render's frames 2 to 4 are gone, the user's files stay.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "notes.txt", "sub"}));
  EXPECT_EQ(entries(folder / "sub"), std::vector<std::string>{"frame-000000.png"});
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"});

  // A file of the user's under a frame's name is not replaced, even so.
  { std::ofstream(folder / "frame-000003.png") << "a note, not a frame"; }
  EXPECT_THROW(render_frames(folder, 4, true), HostError);
  std::ifstream in(folder / "frame-000003.png");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "a note, not a frame");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"});
}

}  // namespace
}  // namespace umbra::test
