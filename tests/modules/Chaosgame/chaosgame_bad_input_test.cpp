// Any settings record on any view: no crash, no hang, bounded buffers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BadInput.h"
#include "ChaosgameProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;

// Crosses settings records built from these keys and values with tiny and ordinary views. Each
// pair gets its own Chaosgame, which starts, draws and stops twice and then saves its state.
const char* const kKeys[] = {"delay", "count",        "cycles",    "ncolors",
                             "size",  "colormapKind", "eraseMode", "eraseSpeed"};
const int32 kValues[] = {0, 1, -1, INT32_MAX, INT32_MIN};

std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("empty");
  for (const char* key : kKeys) {
    out.AsFloat(key, 2.0f);
    out.EachInt32(key, kValues);
  }
  out.EveryInt32(kKeys, kValues);
  return out.Take();
}

TEST(ChaosgameBadInput, EveryRecordRunsOnEveryView) {
  const std::pair<int32, int32> views[] = {{1, 1}, {2, 2}, {3, 1}, {640, 480}};
  for (const umbra::test::BadRecord& record : Records()) {
    for (auto [w, h] : views) {
      SCOPED_TRACE(record.label + " on " + std::to_string(w) + "x" + std::to_string(h));
      BMessage settings = record.settings;
      Chaosgame c(&settings, 0);
      srandom(1);
      Stage stage(w, h);
      // The second run restarts the same object after StopSaver, with the other flag value.
      for (int32 run = 0; run < 2; ++run) {
        EXPECT_EQ(c.StartSaver(&stage.view(), run == 1), B_OK);
        EXPECT_LE(ChaosgameProbe::colorCount(c), Chaosgame::kMaxColors);
        EXPECT_GE(ChaosgameProbe::pointsPerFrame(c), 1);
        EXPECT_LE(ChaosgameProbe::pointsPerFrame(c), Chaosgame::kMaxPointsPerFrame);
        c.Draw(&stage.view(), 0);
        // Frame 0 starts over; frame 1 goes on from there, unless "cycles" is 0 or 1.
        c.Draw(&stage.view(), 1);
        for (int32 k = 0; k < ChaosgameProbe::cornerCount(c); ++k) {
          // The cast turns a negative index into a huge one, so this one check covers both ends.
          EXPECT_LT(static_cast<uint32>(ChaosgameProbe::cornerColor(c, k)), ChaosgameProbe::colorCount(c));
          // Positions are taken modulo the width less one: 640 gives 0 to 638. Width 1 would
          // divide by zero, so 0 is expected.
          EXPECT_LE(ChaosgameProbe::corner(c, k).x, w > 1 ? w - 2 : 0);
          EXPECT_LE(ChaosgameProbe::corner(c, k).y, h > 1 ? h - 2 : 0);
        }
        c.StopSaver();
      }
      BMessage saved;
      EXPECT_EQ(c.SaveState(&saved), B_OK);
    }
  }
}

}  // namespace
