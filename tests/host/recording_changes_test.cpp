// A recording hands each frame's sink the boxes that changed since the
// frame before, from the canvas's record: for every module, every pixel
// outside them is as it was in the frame before (frames sampled inside a
// long Draw and frames no Draw came between included), and the first frame
// is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "plugin/ModuleInstance.h"
#include "plugin/Plugin.h"
#include "run/OfflineRun.h"
#include "run/Recording.h"

namespace umbra {
namespace {

namespace fs = std::filesystem;

// Keeps each frame to hold the next one's unchanged pixels against it.
class Witness : public RecordingSink {
 public:
  bool Add(const Canvas& frame, const std::vector<PixelBox>& changed, int64 index, bigtime_t) override {
    const int32 w = frame.width(), h = frame.height();
    std::vector<bool> inside(static_cast<size_t>(w) * h, false);
    for (const PixelBox& b : changed) {
      EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.width > 0 && b.height > 0 && b.left + b.width <= w &&
                  b.top + b.height <= h)
          << "frame " << index << ": a box off the frame";
      for (int32 y = std::max(b.top, 0); y < std::min(b.top + b.height, h); ++y)
        for (int32 x = std::max(b.left, 0); x < std::min(b.left + b.width, w); ++x)
          inside[static_cast<size_t>(y) * w + x] = true;
    }
    if (index == 0) {
      EXPECT_EQ(std::count(inside.begin(), inside.end(), true), static_cast<long>(inside.size()))
          << "the first frame is not whole";
    } else {
      for (size_t i = 0; i < inside.size(); ++i)
        if (!inside[i] && frame.pixels()[i] != fBefore[i] && fMissed++ == 0)
          fFirstMiss = "frame " + std::to_string(index) + ", pixel " + std::to_string(i % w) + "," +
                       std::to_string(i / w);
    }
    fEmpty += changed.empty();
    fBefore.assign(frame.pixels(), frame.pixels() + inside.size());
    return true;
  }
  int64 missed() const { return fMissed; }
  int64 empty() const { return fEmpty; }
  const std::string& firstMiss() const { return fFirstMiss; }

 private:
  std::vector<pixel_t> fBefore;
  int64 fMissed = 0, fEmpty = 0;
  std::string fFirstMiss;
};

TEST(RecordingChanges, EachFrameIsTheOneBeforeOutsideItsChangedBoxes) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(UMBRA_BUILD_MODULE_DIR))
    if (entry.path().extension() == ".so") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.stem().string());
    const std::unique_ptr<Plugin> plugin = Plugin::Load(file, file.stem().string());
    OfflineRunSetup setup;
    setup.size = ViewSize{97, 61};
    setup.seed = 1;
    OfflineRun run(setup);
    ModuleInstance instance(*plugin, BMessage(), 1);
    RecordingPlan plan;
    plan.frames = 150;
    plan.fps = 60;  // faster than most modules' ticks: frames with no Draw between
    Witness witness;
    EXPECT_EQ(record_frames(run, instance.saver(), plan, witness), plan.frames);
    EXPECT_EQ(witness.missed(), 0) << witness.firstMiss();
    EXPECT_LT(witness.empty(), plan.frames) << "nothing drawn";
  }
}

}  // namespace
}  // namespace umbra
