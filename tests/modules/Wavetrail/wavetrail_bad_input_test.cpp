// Any settings record, on any view, must draw without crashing, hanging or
// allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationWatch.h"
#include "BadInput.h"
#include "Message.h"
#include "Stage.h"
#include "WavetrailProbe.h"

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image);

namespace {

using umbra::test::LargestAllocation;
using umbra::test::ResetLargestAllocation;
using umbra::test::Stage;
using umbra::test::ViewSize;

// The largest point buffer (a million points) and the largest colour map.
constexpr size_t kAllocationBound = (size_t{1} << 20) * sizeof(BPoint);

const char* const kKeys[] = {"eraseMode", "eraseSpeed", "count", "delay", "cycles", "ncolors"};
const int32 kValues[] = {0, 1, -1, INT32_MAX, INT32_MIN};

// Besides the extreme integers, each key is given once as a float and once as a string, so that a
// field of the wrong type is met under every name.
std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("every key missing");
  for (const char* key : kKeys) {
    out.EachInt32(key, kValues);
    out.AsFloat(key, 1e30f);
    out.AsString(key, "-1");
  }
  out.EveryInt32(kKeys, kValues);
  // One line of as many points as allowed.
  out.Add("count=1 cycles=INT32_MAX", [](BMessage& m) {
    m.AddInt32("count", 1);
    m.AddInt32("cycles", INT32_MAX);
  });
  return out.Take();
}

class WavetrailBadInput : public ::testing::TestWithParam<ViewSize> {};

// The allocation record is reset before the saver is created, so the bound checked at the end
// covers construction, both runs and the saving between them.
TEST_P(WavetrailBadInput, DrawsWithAnySettings) {
  const ViewSize size = GetParam();
  for (umbra::test::BadRecord& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    ResetLargestAllocation();
    std::unique_ptr<BScreenSaver> saver(instantiate_screen_saver(&record.settings, 0));
    // The cast is unchecked and holds because the factory linked into this test makes a Wavetrail;
    // the probe needs that type.
    auto& w = static_cast<Wavetrail&>(*saver);
    srandom(17);
    ASSERT_EQ(w.StartSaver(&stage.view(), false), B_OK);
    EXPECT_GE(WavetrailProbe::lineCount(w), 1);
    EXPECT_GE(WavetrailProbe::pointsPerFrame(w), 1);
    for (int32 frame = 0; frame < 3; ++frame) w.Draw(&stage.view(), frame);
    const BPoint* p = WavetrailProbe::points(w);
    // Sampling every 997th point keeps the check quick: a full buffer of 1048576 points needs 1052
    // looks. Point 0 is always among them, since there is at least one point.
    for (int32 i = 0; i < WavetrailProbe::pointsPerFrame(w); i += 997) {
      ASSERT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y)) << i;
    }
    w.StopSaver();
    BMessage saved;
    EXPECT_EQ(w.SaveState(&saved), B_OK);
    // The keys must be written even when the record lacked them or held them with another type.
    for (const char* key : kKeys) EXPECT_TRUE(saved.HasInt32(key)) << key;
    // Starts the same object again after StopSaver, this time as a preview, to show that a stopped
    // saver can be reused.
    ASSERT_EQ(w.StartSaver(&stage.view(), true), B_OK);
    w.Draw(&stage.view(), 0);
    EXPECT_LE(LargestAllocation(), kAllocationBound);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, WavetrailBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{3, 1},
                                           ViewSize{640, 480}),
                         umbra::test::ViewSizeName);

// A "cycles" whose buffer could not be allocated is held to a million points.
TEST(WavetrailCycles, HugeCyclesAreCappedAtAMillionPoints) {
  BMessage settings;
  settings.AddInt32("cycles", INT32_MAX);
  settings.AddInt32("count", 3);
  Wavetrail w(&settings, 0);
  Stage stage(320, 240);
  ResetLargestAllocation();
  w.StartSaver(&stage.view(), false);
  EXPECT_EQ(WavetrailProbe::pointsPerFrame(w), 1 << 20);
  // Equality, not an upper limit: the point buffer is allocated at exactly the cap, and no other
  // allocation exceeds it.
  EXPECT_EQ(LargestAllocation(), (size_t{1} << 20) * sizeof(BPoint));
  w.Draw(&stage.view(), 0);
  // 3 lines of 349525 points; the last stored point is the end of line 0.
  const BPoint last = WavetrailProbe::points(w)[3 * 349525 - 1];
  EXPECT_TRUE(std::isfinite(last.x));
  BMessage saved;
  w.SaveState(&saved);
  int32 cycles = 0;
  saved.FindInt32("cycles", &cycles);
  // The cap applies to the run alone; the setting is saved back unchanged.
  EXPECT_EQ(cycles, INT32_MAX);
}

TEST(WavetrailCycles, HugeColourCountsAreCapped) {
  for (const int32 ncolors : {-1, INT32_MAX, INT32_MIN}) {
    BMessage settings;
    settings.AddInt32("ncolors", ncolors);
    Wavetrail w(&settings, 0);
    Stage stage(32, 32);
    ResetLargestAllocation();
    w.StartSaver(&stage.view(), false);
    // Negative counts end at the same 65536 entries as INT32_MAX. For this to be the largest
    // allocation, the default point buffer must be no bigger than the colour map.
    EXPECT_EQ(LargestAllocation(), (size_t{1} << 16) * sizeof(rgb_color)) << ncolors;
    for (int32 frame = 0; frame < 3; ++frame) w.Draw(&stage.view(), frame);
    // Three frames leave the index at 3, far from the end of the map, so wrapping is not exercised
    // here.
    EXPECT_EQ(WavetrailProbe::colorIndex(w), 3u);
  }
}

}  // namespace
