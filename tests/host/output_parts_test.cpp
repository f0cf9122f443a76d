// Outputs in the program itself. The frame folder given `force`: the frames
// among the other files, none of those touched.
#include <gtest/gtest.h>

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
    pixel_t* row = canvas.row(y);
    for (int32 x = 0; x < kWidth; ++x)
      row[x] = pack_opaque(rgb_color{static_cast<uint8>(x * 2 + phase), static_cast<uint8>(y * 3),
                                     static_cast<uint8>(128 + phase), 255});
  }
  const int step = i < 12 ? 0 : (i < 20 ? i - 12 : (i < 26 ? 8 : i - 18));  // 20…25: held still
  canvas.FillRect(BRect(4 + step * 6, 10, 19 + step * 6, 25), pack_opaque(rgb_color{250, 250, 40, 255}));
  return canvas;
}
constexpr int kFrames = 36;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void render_frames(const fs::path& folder, int count, bool force) {
  FrameOutputSetup setup;
  setup.size = ViewSize{kWidth, kHeight};
  setup.frames = count;
  setup.force = force;
  FrameFolder frames(folder, setup);
  for (int i = 0; i < count; ++i) ASSERT_TRUE(frames.Add(source_frame(i), i, i * 100000));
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
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "notes.txt", "sub"}));
  EXPECT_EQ(names_in(folder / "sub"), std::vector<std::string>{"frame-000000.png"});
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
