// Any settings record, on any view, must draw without crashing, hanging or
// allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationWatch.h"
#include "BadInput.h"
#include "Message.h"
#include "PeaksProbe.h"
#include "Stage.h"

// Runs Peaks on odd settings records and on views from 1 x 1 to 640 x 480. Records gives each key
// extreme integers, a float and a string; the test builds the saver through the factory function
// declared here, draws past one whole landscape, saves, and starts again on the same object. The
// largest single allocation is tracked from before construction to the end.
UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image);

namespace {

using umbra::test::Stage;
using umbra::test::ViewSize;

// A colour map of the largest allowed size, with room to spare.
constexpr size_t kAllocationBound = 1 << 20;

const char* const kKeys[] = {"eraseMode", "eraseSpeed", "delay", "count", "cycles", "ncolors"};
const int32 kValues[] = {0, 1, -1, INT32_MAX, INT32_MIN};

std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("every key missing");
  for (const char* key : kKeys) {
    out.EachInt32(key, kValues);
    out.AsFloat(key, 1e30f);
    out.AsString(key, "-1");
  }
  out.EveryInt32(kKeys, kValues);
  return out.Take();
}

class PeaksBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(PeaksBadInput, DrawsLandscapesWithAnySettings) {
  const ViewSize size = GetParam();
  for (umbra::test::BadRecord& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    // Reset after the stage exists, so its buffers do not count, and before the saver is built, so
    // the colour map does.
    umbra::test::ResetLargestAllocation();
    std::unique_ptr<BScreenSaver> saver(instantiate_screen_saver(&record.settings, 0));
    // The cast relies on the factory function returning a Peaks.
    auto& p = static_cast<Peaks&>(*saver);
    srandom(13);
    ASSERT_EQ(p.StartSaver(&stage.view(), false), B_OK);
    // One whole landscape, the pause, and into the next.
    for (int32 frame = 0; frame < 2405; ++frame) {
      p.Draw(&stage.view(), frame);
      ASSERT_GE(PeaksProbe::facetX(p), 0);
      ASSERT_LT(PeaksProbe::facetX(p), 49);
    }
    EXPECT_EQ(PeaksProbe::stage(p), 0);
    EXPECT_EQ(PeaksProbe::facetX(p), 2);
    for (const auto& column : PeaksProbe::heights(p))
      for (const int32 h : column) ASSERT_GE(h, 0);
    p.StopSaver();
    BMessage saved;
    EXPECT_EQ(p.SaveState(&saved), B_OK);
    // Fields are saved as int32 even where the record held a float or a string.
    for (const char* key : kKeys) EXPECT_TRUE(saved.HasInt32(key)) << key;
    // A second run on the same object.
    ASSERT_EQ(p.StartSaver(&stage.view(), true), B_OK);
    p.Draw(&stage.view(), 0);
    EXPECT_LE(umbra::test::LargestAllocation(), kAllocationBound);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, PeaksBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{3, 1},
                                           ViewSize{640, 480}),
                         umbra::test::ViewSizeName);

}  // namespace
