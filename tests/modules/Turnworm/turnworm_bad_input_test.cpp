// Any settings record, on any view, must crawl and wipe without crashing,
// hanging or allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "BadInput.h"
#include "Message.h"
#include "Stage.h"
#include "TurnwormProbe.h"

// Builds settings records with missing, extreme and mistyped fields and runs each through a saver
// made by the factory function declared here, on several view sizes. Each saver is started, drawn
// for 200 frames, stopped, saved and started again. The largest allocation is reset before the
// saver is made and checked after the second start, so one bound covers its whole life.
UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image);

namespace {

using umbra::test::Stage;
using umbra::test::ViewSize;

// The cell grid of a 640 x 480 view, with room to spare.
constexpr size_t kAllocationBound = size_t{2} << 20;

const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "fill", "count", "ncolors", "delay"};
const char* const kDoubleKeys[] = {"disorder", "handedness"};
const char* const kColorKeys[] = {"background", "foreground"};
const int32 kValues[] = {0, 1, -1, INT32_MAX, INT32_MIN};
// The first five entries must match kValues in number and order, because the combined records
// index both arrays with the same i. Infinity and NaN come after them and are tried on one key at
// a time only.
const double kDoubleValues[] = {0, 1, -1, INT32_MAX, INT32_MIN, HUGE_VAL, NAN};

std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("every key missing");
  for (const char* key : kIntKeys) {
    out.EachInt32(key, kValues);
    // A double under an integer key has the wrong type, and 1e300 would not fit an int32 either.
    out.AsDouble(key, 1e300);
  }
  for (const char* key : kDoubleKeys) {
    out.EachDouble(key, kDoubleValues);
    out.AsInt32(key, 1);
  }
  out.EachBool("cycle");
  out.AsInt32("cycle", 1);
  for (const char* key : kColorKeys) {
    out.AsInt32(key, -1);
    // Three bytes are one short of the four channels of an rgb_color.
    const uint8 bytes[3] = {1, 2, 3};
    out.ColorOf(key, bytes);
  }
  for (size_t i = 0; i < std::size(kValues); ++i) {
    // i is captured by value, so the function does not depend on the loop variable still being
    // alive.
    out.Add("every key=" + std::to_string(kValues[i]), [i](BMessage& m) {
      umbra::test::AddEveryInt32(m, kIntKeys, kValues[i]);
      for (const char* key : kDoubleKeys) m.AddDouble(key, kDoubleValues[i]);
      m.AddBool("cycle", kValues[i] != 0);
    });
  }
  return out.Take();
}

class TurnwormBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(TurnwormBadInput, CrawlsAndWipesWithAnySettings) {
  const ViewSize size = GetParam();
  for (umbra::test::BadRecord& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    // The stage already exists at this point, so its own buffers do not count towards the bound.
    umbra::test::ResetLargestAllocation();
    std::unique_ptr<BScreenSaver> saver(instantiate_screen_saver(&record.settings, 0));
    // The cast is not checked at run time; it relies on the factory returning a Turnworm.
    auto& t = static_cast<Turnworm&>(*saver);
    srandom(23);
    ASSERT_EQ(t.StartSaver(&stage.view(), false), B_OK);
    EXPECT_GE(TurnwormProbe::count(t), 1u);
    EXPECT_LE(TurnwormProbe::count(t), 1000u);
    EXPECT_GE(TurnwormProbe::ncolors(t), 1u);
    EXPECT_LE(TurnwormProbe::ncolors(t), 255u);
    const double f = TurnwormProbe::fillFraction(t);
    // NaN fails both comparisons, so this also shows that a NaN setting never reaches the
    // fraction.
    EXPECT_TRUE(f >= 0.01 && f <= 0.99) << f;
    for (int32 frame = 0; frame < 200; ++frame) t.Draw(&stage.view(), frame);
    const int32 w = TurnwormProbe::viewWidth(t), h = TurnwormProbe::viewHeight(t);
    for (uint32 k = 0; k < TurnwormProbe::count(t); ++k) {
      const worm& wm = TurnwormProbe::worms(t)[k];
      // Each position has to be a cell of the grid, which is addressed as y * w + x. An x equal to
      // w would land in the next row without leaving the array, so x and y are checked separately.
      ASSERT_TRUE(wm.x >= 0 && wm.x < w && wm.y >= 0 && wm.y < h) << k;
      ASSERT_TRUE(wm.heading >= 0 && wm.heading < 8) << k;
      // The cast turns a negative colour into a huge number, -1 into 4294967295, so one comparison
      // checks both ends of the range.
      ASSERT_LT(static_cast<uint32>(wm.color), TurnwormProbe::ncolors(t)) << k;
    }
    t.StopSaver();
    BMessage saved;
    EXPECT_EQ(t.SaveState(&saved), B_OK);
    // Every integer key must be saved, even when the record lacked it or held it with the wrong
    // type.
    for (const char* key : kIntKeys) EXPECT_TRUE(saved.HasInt32(key)) << key;
    ASSERT_EQ(t.StartSaver(&stage.view(), true), B_OK);
    t.Draw(&stage.view(), 0);
    // For scale, one int32 for each pixel of a 640 x 480 view takes 1228800 bytes, and the bound
    // is 2097152.
    EXPECT_LE(umbra::test::LargestAllocation(), kAllocationBound);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, TurnwormBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{3, 1},
                                           ViewSize{640, 480}),
                         umbra::test::ViewSizeName);

}  // namespace
