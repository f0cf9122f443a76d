// Any settings record, on any view, must paint its pictures without
// crashing, hanging or allocating without bound. Pauses cost nothing on the
// stage's virtual clock.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "BadInput.h"
#include "InkblotProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;
using umbra::test::ViewSize;

// Keys are grouped by the type they are stored with, so that each group can be given both extreme
// values and values of a wrong type. A new setting has to be added to its group to be covered.
const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay", "iterations", "offset"};
const char* const kBoolKeys[] = {"xsymmetry", "ysymmetry", "monochrome"};
const char* const kColorKeys[] = {"background", "foreground"};
const int32 kValues[] = {0, 1, -1, INT32_MIN, INT32_MAX};

// Damages one key at a time first, then sets all integer keys to the same extreme together, since
// limits that hold singly may fail in combination.
std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("empty");
  for (const char* key : kIntKeys) {
    out.EachInt32(key, kValues);
    out.AsFloat(key, 1e30f);
    out.AsString(key, "4000");
  }
  for (const char* key : kBoolKeys) {
    out.EachBool(key);
    out.AsInt32(key, 1);
  }
  for (const char* key : kColorKeys) out.MisshapenColors(key);
  for (const int32 v : kValues) {
    for (const bool b : {false, true}) {
      out.Add("every key=" + std::to_string(v) + (b ? ", all mirrors" : ", no mirrors"),
              [&](BMessage& m) {
                // The lambda holds v and b by reference, so it must run before this pass of the
                // loop ends.
                umbra::test::AddEveryInt32(m, kIntKeys, v);
                for (const char* key : kBoolKeys) m.AddBool(key, b);
              });
    }
  }
  return out.Take();
}

class InkblotBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(InkblotBadInput, PaintsPicturesWithAnySettings) {
  const ViewSize size = GetParam();
  for (umbra::test::BadRecord& record : Records()) {
    SCOPED_TRACE(record.label);
    // Declared before the saver, so the stage and its view are destroyed after it.
    Stage stage(size.width, size.height);
    Inkblot b(&record.settings, 0);
    // The limits are checked ahead of Draw, whose walk takes one step per iteration: a stored -1
    // read as 4294967295 would seem to hang.
    EXPECT_LE(InkblotProbe::iterations(b), Inkblot::kMaxIterations);
    EXPECT_LE(InkblotProbe::offset(b), Inkblot::kMaxOffset);
    srandom(11);
    ASSERT_EQ(b.StartSaver(&stage.view(), false), B_OK);
    b.Draw(&stage.view(), 0);
    b.StopSaver();
    BMessage saved;
    EXPECT_EQ(b.SaveState(&saved), B_OK);
    // A second run keeps the ramp it has.
    const rgb_color* ramp = InkblotProbe::ramp(b);
    ASSERT_EQ(b.StartSaver(&stage.view(), true), B_OK);
    // Compares addresses, not colours: a second StartSaver must not replace the array.
    EXPECT_EQ(InkblotProbe::ramp(b), ramp);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, InkblotBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         umbra::test::ViewSizeName);

}  // namespace
