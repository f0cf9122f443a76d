// Any settings record on any view: no crash, no hang, bounded buffers.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "ChaosgameProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;

struct Record {
  std::string name;
  std::function<void(BMessage&)> fill;
};

std::vector<Record> BadRecords() {
  static const char* const keys[] = {"delay",   "count", "cycles",    "ncolors",
                                     "size",    "colormapKind", "eraseMode", "eraseSpeed"};
  const int32 values[] = {0, 1, -1, INT32_MAX, INT32_MIN};
  std::vector<Record> out;
  out.push_back({"empty", [](BMessage&) {}});
  for (const char* key : keys) {
    out.push_back({std::string(key) + " as float", [key](BMessage& m) { m.AddFloat(key, 2.0f); }});
    for (int32 v : values)
      out.push_back({std::string(key) + " " + std::to_string(v), [key, v](BMessage& m) { m.AddInt32(key, v); }});
  }
  for (int32 v : values)
    out.push_back({"every key " + std::to_string(v), [v](BMessage& m) {
                     for (const char* key : keys) m.AddInt32(key, v);
                   }});
  return out;
}

TEST(ChaosgameBadInput, EveryRecordRunsOnEveryView) {
  const std::pair<int32, int32> views[] = {{1, 1}, {2, 2}, {3, 1}, {640, 480}};
  for (const Record& record : BadRecords()) {
    for (auto [w, h] : views) {
      SCOPED_TRACE(record.name + " on " + std::to_string(w) + "x" + std::to_string(h));
      BMessage settings;
      record.fill(settings);
      Chaosgame c(&settings, 0);
      srandom(1);
      Stage stage(w, h);
      for (int32 run = 0; run < 2; ++run) {
        EXPECT_EQ(c.StartSaver(&stage.view(), run == 1), B_OK);
        EXPECT_LE(ChaosgameProbe::colorCount(c), Chaosgame::kMaxColors);
        EXPECT_GE(ChaosgameProbe::pointsPerFrame(c), 1);
        EXPECT_LE(ChaosgameProbe::pointsPerFrame(c), Chaosgame::kMaxPointsPerFrame);
        c.Draw(&stage.view(), 0);
        c.Draw(&stage.view(), 1);
        for (int32 k = 0; k < ChaosgameProbe::cornerCount(c); ++k) {
          EXPECT_LT(static_cast<uint32>(ChaosgameProbe::cornerColor(c, k)), ChaosgameProbe::colorCount(c));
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
