// What Peaks reads from its settings record, what it writes back, and its
// configuration panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Message.h"
#include "PeaksProbe.h"
#include "Stage.h"
#include "StringView.h"
#include "TextView.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;

// The int32 fields of a record, in the order they were written.
std::vector<std::pair<std::string, int32>> Int32Fields(const BMessage& record) {
  std::vector<std::pair<std::string, int32>> out;
  const char* name = nullptr;
  type_code type = 0;
  for (int32 i = 0; record.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
    EXPECT_EQ(type, B_INT32_TYPE) << name;
    int32 value = 0;
    record.FindInt32(name, &value);
    out.emplace_back(name, value);
  }
  return out;
}

using Fields = std::vector<std::pair<std::string, int32>>;

TEST(PeaksSettings, DefaultsAreSavedInOrder) {
  BMessage empty;
  TraceCapture trace;
  Peaks p(&empty, 0);
  EXPECT_EQ(p.TickSize(), 0);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"tick 0"});

  BMessage saved;
  EXPECT_EQ(p.SaveState(&saved), B_OK);
  EXPECT_EQ(Int32Fields(saved), (Fields{{"eraseMode", -1},
                                        {"eraseSpeed", 400},
                                        {"delay", 0},
                                        {"count", 30},
                                        {"cycles", 100},
                                        {"ncolors", 64}}));
}

TEST(PeaksSettings, GridIsFlatBeforeTheFirstLandscape) {
  BMessage empty;
  Peaks p(&empty, 0);
  for (const auto& column : PeaksProbe::heights(p))
    for (const int32 h : column) ASSERT_EQ(h, 0);
}

TEST(PeaksSettings, RunLeavesTheSettingsAsRead) {
  BMessage settings;
  settings.AddInt32("delay", 2500);
  settings.AddInt32("count", -3);
  settings.AddInt32("cycles", 7);
  settings.AddInt32("ncolors", 9);
  settings.AddInt32("eraseMode", 4);
  Peaks p(&settings, 0);
  EXPECT_EQ(p.TickSize(), 2500);

  Stage stage(320, 240);
  srandom(11);
  p.StartSaver(&stage.view(), false);
  // A whole landscape, the pause and the start of the next.
  for (int32 frame = 0; frame < 2405; ++frame) p.Draw(&stage.view(), frame);
  p.StopSaver();

  BMessage saved;
  EXPECT_EQ(p.SaveState(&saved), B_OK);
  EXPECT_EQ(Int32Fields(saved), (Fields{{"eraseMode", 4},
                                        {"eraseSpeed", 400},
                                        {"delay", 2500},
                                        {"count", -3},
                                        {"cycles", 7},
                                        {"ncolors", 9}}));
}

TEST(PeaksSettings, DelayIsTakenAsUnsignedMicroseconds) {
  BMessage settings;
  settings.AddInt32("delay", -1);
  Peaks p(&settings, 0);
  EXPECT_EQ(p.TickSize(), 4294967295LL);
}

TEST(PeaksSettings, PanelShowsTitleAndCredits) {
  BMessage empty;
  Peaks p(&empty, 0);
  BView panel(BRect(0, 0, 300, 200), "panel", 0, 0);
  p.StartConfig(&panel);
  p.StopConfig();
  ASSERT_EQ(panel.CountChildren(), 2);
  auto* title = dynamic_cast<BStringView*>(panel.ChildAt(0));
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->Text(), "Peaks \u2013 an Umbra hack");
  auto* info = dynamic_cast<BTextView*>(panel.ChildAt(1));
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->IsEditable());
  EXPECT_GT(std::string(info->Text()).size(), 0u);
}

TEST(PeaksSettings, SupplyInfoDeclaresRandomizable) {
  BMessage empty;
  Peaks p(&empty, 0);
  BMessage info;
  p.SupplyInfo(&info);
  bool randomizable = false;
  EXPECT_EQ(info.FindBool("randomizable", &randomizable), B_OK);
  EXPECT_TRUE(randomizable);
}

}  // namespace
