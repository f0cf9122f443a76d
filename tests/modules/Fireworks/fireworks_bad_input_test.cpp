// Any settings record on any view: no crash, no hang, a bounded pool.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "FireworksProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;

struct Record {
  std::string name;
  std::function<void(BMessage&)> fill;
};

std::vector<Record> BadRecords() {
  const char* const intKeys[] = {"count", "frequency", "scatter", "eraseMode", "eraseSpeed"};
  const char* const colorKeys[] = {"foreground", "background"};
  const int32 values[] = {0, 1, -1, INT32_MAX, INT32_MIN};
  std::vector<Record> out;
  out.push_back({"empty", [](BMessage&) {}});
  for (const char* key : intKeys) {
    out.push_back({std::string(key) + " as float", [key](BMessage& m) { m.AddFloat(key, 2.0f); }});
    for (int32 v : values)
      out.push_back({std::string(key) + " " + std::to_string(v), [key, v](BMessage& m) { m.AddInt32(key, v); }});
  }
  for (const char* key : colorKeys) {
    out.push_back({std::string(key) + " as int32", [key](BMessage& m) { m.AddInt32(key, -1); }});
    out.push_back({std::string(key) + " of 3 bytes", [key](BMessage& m) {
                     const uint8 b[3] = {1, 2, 3};
                     m.AddData(key, B_RGB_COLOR_TYPE, b, 3);
                   }});
  }
  for (int32 v : values)
    out.push_back({"every key " + std::to_string(v), [intKeys, v](BMessage& m) {
                     for (const char* key : intKeys) m.AddInt32(key, v);
                     const rgb_color c = {static_cast<uint8>(v), 0, 0, 0};
                     m.AddData("foreground", B_RGB_COLOR_TYPE, &c, 4);
                     m.AddData("background", B_RGB_COLOR_TYPE, &c, 4);
                   }});
  // Launches every frame with bursts as large as the pool allows.
  out.push_back({"busy", [](BMessage& m) {
                   m.AddInt32("frequency", 1);
                   m.AddInt32("scatter", INT32_MAX);
                 }});
  return out;
}

TEST(FireworksBadInput, EveryRecordRunsOnEveryView) {
  const std::pair<int32, int32> views[] = {{1, 1}, {2, 2}, {3, 1}, {640, 480}};
  for (const Record& record : BadRecords()) {
    for (auto [w, h] : views) {
      SCOPED_TRACE(record.name + " on " + std::to_string(w) + "x" + std::to_string(h));
      BMessage settings;
      record.fill(settings);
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
        ASSERT_LE(++listed, static_cast<int32>(FireworksProbe::count(f)));
      }
      EXPECT_EQ(listed + FireworksProbe::InUse(f), static_cast<int32>(FireworksProbe::count(f)));
      BMessage saved;
      EXPECT_EQ(f.SaveState(&saved), B_OK);
    }
  }
}

}  // namespace
