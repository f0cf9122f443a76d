// Any settings record, on any view, must draw and erase without crashing,
// hanging or allocating without bound. Pauses cost nothing on the stage's
// virtual clock.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "BadInput.h"
#include "Message.h"
#include "Stage.h"
#include "TendrilProbe.h"

namespace {

using umbra::test::Stage;
using umbra::test::ViewSize;

const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay", "ncolors", "colormapKind"};
const int32 kValues[] = {0, 1, -1, INT32_MIN, INT32_MAX};

// Starts from an empty record, then spoils one key at a time with extreme values and wrong types,
// and ends with records that set every key at once.
std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("empty");
  for (const char* key : kIntKeys) {
    out.EachInt32(key, kValues);
    // The value lies far outside the int32 range, so it has no valid conversion to an integer and
    // the field has to be turned down by its type.
    out.AsFloat(key, -1e30f);
    out.AsString(key, "64");
  }
  out.EachBool("brightColors");
  out.AsInt32("brightColors", -1);
  // Here the extremes meet in one record: all the integer keys share a value, and brightColors is
  // false only for 0.
  out.EveryInt32(kIntKeys, kValues,
                 [](BMessage& m, int32 v) { m.AddBool("brightColors", v != 0); });
  return out.Take();
}

class TendrilBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(TendrilBadInput, DrawsAndErasesWithAnySettings) {
  const ViewSize size = GetParam();
  for (umbra::test::BadRecord& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    // Declared after the stage, so it is destroyed first, while the view it drew on still exists.
    Tendril t(&record.settings, 0);
    EXPECT_GE(TendrilProbe::ncolors(t), 1u);
    EXPECT_LE(TendrilProbe::ncolors(t), Tendril::kMaxColors);
    srandom(7);
    ASSERT_EQ(t.StartSaver(&stage.view(), false), B_OK);
    // The second Draw erases.
    TendrilProbe::state(t)->curvesLeft = 2;
    for (int32 frame = 0; frame < 4; ++frame) t.Draw(&stage.view(), frame);
    // Frame 0 takes the countdown from 2 to 1, and frame 1 erases and re-arms it to at least 30.
    // Frames 2 and 3 then take off one each, which leaves 28 or more.
    EXPECT_GE(TendrilProbe::state(t)->curvesLeft, 28);
    t.StopSaver();
    BMessage saved;
    EXPECT_EQ(t.SaveState(&saved), B_OK);
    // A second run on the same object.
    ASSERT_EQ(t.StartSaver(&stage.view(), true), B_OK);
    // StopSaver and SaveState have both run by now, so this shows that neither leaves the object
    // unable to draw again.
    t.Draw(&stage.view(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, TendrilBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         umbra::test::ViewSizeName);

}  // namespace
