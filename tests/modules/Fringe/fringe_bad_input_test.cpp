// Any settings record, on any view, must paint its pictures without
// crashing, hanging or allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "BadInput.h"
#include "FringeProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;
using umbra::test::ViewSize;

// Paints with extreme, mistyped and misshapen settings on views of three sizes. For each record
// one Fringe draws before any run, during a run and again in a second run after StopSaver, and is
// then saved; another Fringe built from that saved record must arrive at the same ncolors.
const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay", "offset", "ncolors"};
const char* const kColorKeys[] = {"background", "foreground"};
const int32 kValues[] = {0, 1, -1, INT32_MIN, INT32_MAX};

std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("empty");
  for (const char* key : kIntKeys) {
    out.EachInt32(key, kValues);
    // 1e30 is far outside the range of int32, where a plain cast from float has no defined result.
    out.AsFloat(key, 1e30f);
    out.AsString(key, "64");
  }
  out.EachBool("random");
  out.AsInt32("random", 0);
  for (const char* key : kColorKeys) out.MisshapenColors(key);
  for (const int32 v : kValues) {
    for (const bool b : {false, true}) {
      // The lambda holds v and b by reference, so it has to be called before this pass of the loop
      // ends.
      out.Add("every key=" + std::to_string(v) + (b ? ", random" : ", fixed"), [&](BMessage& m) {
        umbra::test::AddEveryInt32(m, kIntKeys, v);
        m.AddBool("random", b);
      });
    }
  }
  return out.Take();
}

class FringeBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(FringeBadInput, PaintsPicturesWithAnySettings) {
  const ViewSize size = GetParam();
  testing::internal::CaptureStdout();  // one line per frame
  for (umbra::test::BadRecord& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    Fringe f(&record.settings, 0);
    EXPECT_GE(FringeProbe::ncolors(f), 2u);
    EXPECT_LE(FringeProbe::ncolors(f), Fringe::kMaxColors);
    // Drawing before any run has no view size to work with.
    f.Draw(&stage.view(), 5);
    // The same seed for every record, so that a failure can be repeated.
    srandom(11);
    ASSERT_EQ(f.StartSaver(&stage.view(), false), B_OK);
    f.Draw(&stage.view(), 0);
    f.Draw(&stage.view(), 1);
    f.StopSaver();
    ASSERT_EQ(f.StartSaver(&stage.view(), true), B_OK);
    f.Draw(&stage.view(), 0);
    BMessage saved;
    EXPECT_EQ(f.SaveState(&saved), B_OK);
    // However SaveState writes a corrected ncolors, loading it again must not shift it a second
    // time.
    Fringe again(&saved, 0);
    EXPECT_EQ(FringeProbe::ncolors(again), FringeProbe::ncolors(f));
  }
  // Ends the capture started above and drops the text, so the frames' lines stay out of the test
  // output.
  testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(Views, FringeBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         umbra::test::ViewSizeName);

}  // namespace
