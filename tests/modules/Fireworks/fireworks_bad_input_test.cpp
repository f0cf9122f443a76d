// Any settings record on any view: no crash, no hang, a bounded pool.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BadInput.h"
#include "FireworksProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;

// Builds a list of labelled records with extreme integers, wrong types and colours of the wrong
// size, then flies each of them for 200 frames on four view sizes. Every pairing gets its own
// Fireworks, and afterwards the free list, the onFreeList flags and the pool's count have to add
// up.
const char* const kIntKeys[] = {"count", "frequency", "scatter", "eraseMode", "eraseSpeed"};
const char* const kColorKeys[] = {"foreground", "background"};
const int32 kValues[] = {0, 1, -1, INT32_MAX, INT32_MIN};

std::vector<umbra::test::BadRecord> Records() {
  umbra::test::BadRecords out("empty");
  for (const char* key : kIntKeys) {
    out.AsFloat(key, 2.0f);
    out.EachInt32(key, kValues);
  }
  for (const char* key : kColorKeys) {
    out.AsInt32(key, -1);
    const uint8 bytes[3] = {1, 2, 3};
    out.ColorOf(key, bytes);
  }
  out.EveryInt32(kIntKeys, kValues, [](BMessage& m, int32 v) {
    // The cast keeps the low byte, so -1 and INT32_MAX both give a red of 255, and INT32_MIN gives
    // 0.
    const rgb_color c = {static_cast<uint8>(v), 0, 0, 0};
    m.AddData("foreground", B_RGB_COLOR_TYPE, &c, 4);
    m.AddData("background", B_RGB_COLOR_TYPE, &c, 4);
  });
  // Launches every frame with bursts as large as the pool allows.
  out.Add("busy", [](BMessage& m) {
    m.AddInt32("frequency", 1);
    m.AddInt32("scatter", INT32_MAX);
  });
  return out.Take();
}

TEST(FireworksBadInput, EveryRecordRunsOnEveryView) {
  const std::pair<int32, int32> views[] = {{1, 1}, {2, 2}, {3, 1}, {640, 480}};
  for (const umbra::test::BadRecord& record : Records()) {
    for (auto [w, h] : views) {
      SCOPED_TRACE(record.label + " on " + std::to_string(w) + "x" + std::to_string(h));
      // The constructor takes a non-const pointer and the record serves all four views, so each
      // run gets its own copy.
      BMessage settings = record.settings;
      Fireworks f(&settings, 0);
      srandom(1);
      EXPECT_LE(FireworksProbe::count(f), Fireworks::kMaxCount);
      EXPECT_GE(FireworksProbe::count(f), 1u);
      Stage stage(w, h);
      EXPECT_EQ(f.StartSaver(&stage.view(), false), B_OK);
      for (int32 frame = 0; frame < 200; ++frame) f.Draw(&stage.view(), frame);
      // The list and the flags agree: every free record is on the list once.
      int32 listed = 0;
      for (projectile* p = FireworksProbe::freeList(f); p != nullptr; p = p->nextFree) {
        ASSERT_TRUE(p->onFreeList);
        // The count goes up inside the assertion, which ends the test as soon as it passes the
        // pool size. Without that, a list that loops back on itself would keep this walk going
        // forever.
        ASSERT_LE(++listed, static_cast<int32>(FireworksProbe::count(f)));
      }
      EXPECT_EQ(listed + FireworksProbe::InUse(f), static_cast<int32>(FireworksProbe::count(f)));
      BMessage saved;
      EXPECT_EQ(f.SaveState(&saved), B_OK);
    }
  }
}

}  // namespace
