// Any settings record, on any view, must paint its pictures without
// crashing, hanging or allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "BadInput.h"
#include "Message.h"
#include "PanelsProbe.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;
using umbra::test::ViewSize;

// Feeds Panels a long list of odd settings records on views from 1 x 1 to 640 x 480. Records
// varies the integer keys and the two colours and adds one extreme picture; the parameterised test
// then takes each record through construction, start, two pictures, stop and save. A second object
// built from the saved record must arrive at the same depth and colour count.
const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay",   "maxDepth",
                                "minWidth",  "minHeight",  "ncolors"};
const char* const kColorKeys[] = {"background", "foreground"};
const int32 kValues[] = {0, 1, -1, INT32_MIN, INT32_MAX};

std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("empty");
  for (const char* key : kIntKeys) {
    out.EachInt32(key, kValues);
    out.AsFloat(key, 1e30f);
    out.AsBool(key, true);
  }
  for (const char* key : kColorKeys) out.MisshapenColors(key);
  out.EveryInt32(kIntKeys, kValues);
  // The finest picture there is: as deep as allowed, pieces down to 2 x 2.
  out.Add("finest", [](BMessage& m) {
    // Panels limits what it takes from this record: depth 1000, pieces of at least 2 x 2 and 255
    // colours.
    m.AddInt32("maxDepth", INT32_MAX);
    m.AddInt32("minWidth", 0);
    m.AddInt32("minHeight", 0);
    m.AddInt32("ncolors", INT32_MAX);
  });
  return out.Take();
}

class PanelsBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(PanelsBadInput, PaintsPicturesWithAnySettings) {
  const ViewSize size = GetParam();
  for (umbra::test::BadRecord& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    Panels p(&record.settings, 0);
    EXPECT_GE(PanelsProbe::maxDepth(p), 1u);
    EXPECT_LE(PanelsProbe::maxDepth(p), Panels::kMaxDepth);
    EXPECT_GE(PanelsProbe::colorCount(p), 1u);
    EXPECT_LE(PanelsProbe::colorCount(p), static_cast<uint32>(Panels::kMaxColors));
    // Seeding comes after construction, because the constructor seeds from the clock and would
    // undo it.
    srandom(11);
    ASSERT_EQ(p.StartSaver(&stage.view(), false), B_OK);
    p.Draw(&stage.view(), 0);
    p.Draw(&stage.view(), 1);
    // The index must stay inside the colours in use after wrapping, as it selects from the colour
    // table.
    EXPECT_LT(PanelsProbe::currentColor(p), PanelsProbe::colorCount(p));
    p.StopSaver();
    BMessage saved;
    EXPECT_EQ(p.SaveState(&saved), B_OK);
    Panels again(&saved, 0);
    EXPECT_EQ(PanelsProbe::maxDepth(again), PanelsProbe::maxDepth(p));
    EXPECT_EQ(PanelsProbe::colorCount(again), PanelsProbe::colorCount(p));
  }
}

INSTANTIATE_TEST_SUITE_P(Views, PanelsBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         umbra::test::ViewSizeName);

}  // namespace
