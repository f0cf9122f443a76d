// What Wavetrail reads from its settings record, what it writes back, and its
// configuration panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Message.h"
#include "Stage.h"
#include "StringView.h"
#include "TextView.h"
#include "WavetrailProbe.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;
using Fields = std::vector<std::pair<std::string, int32>>;

Fields Int32Fields(const BMessage& record) {
  Fields out;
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

TEST(WavetrailSettings, DefaultsAreSavedInOrder) {
  BMessage empty;
  TraceCapture trace;
  Wavetrail w(&empty, 0);
  EXPECT_EQ(w.TickSize(), 30000);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"tick 30000"});
  BMessage saved;
  EXPECT_EQ(w.SaveState(&saved), B_OK);
  EXPECT_EQ(Int32Fields(saved), (Fields{{"eraseMode", -1},
                                        {"eraseSpeed", 400},
                                        {"count", 10},
                                        {"delay", 30000},
                                        {"cycles", 1500},
                                        {"ncolors", 64}}));
}

TEST(WavetrailSettings, RunLeavesTheSettingsAsRead) {
  BMessage settings;
  settings.AddInt32("count", -4);
  settings.AddInt32("delay", 777);
  settings.AddInt32("cycles", 0);
  settings.AddInt32("ncolors", 5);
  settings.AddInt32("eraseSpeed", 12);
  Wavetrail w(&settings, 0);
  EXPECT_EQ(w.TickSize(), 777);
  Stage stage(200, 100);
  srandom(1);
  w.StartSaver(&stage.view(), false);
  for (int32 frame = 0; frame < 20; ++frame) w.Draw(&stage.view(), frame);
  w.StopSaver();
  EXPECT_EQ(w.TickSize(), 777);
  BMessage saved;
  EXPECT_EQ(w.SaveState(&saved), B_OK);
  EXPECT_EQ(Int32Fields(saved), (Fields{{"eraseMode", -1},
                                        {"eraseSpeed", 12},
                                        {"count", -4},
                                        {"delay", 777},
                                        {"cycles", 0},
                                        {"ncolors", 5}}));
}

TEST(WavetrailSettings, StartSaverSetsBlackViewAndLowColour) {
  BMessage empty;
  Wavetrail w(&empty, 0);
  Stage stage(64, 64);
  TraceCapture trace;
  w.StartSaver(&stage.view(), false);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"viewcolor 0 0 0 255", "low 0 0 0 255"}));
}

TEST(WavetrailSettings, PanelShowsTitleAndCredits) {
  BMessage empty;
  Wavetrail w(&empty, 0);
  BView panel(BRect(0, 0, 300, 200), "panel", 0, 0);
  w.StartConfig(&panel);
  w.StopConfig();
  ASSERT_EQ(panel.CountChildren(), 2);
  auto* title = dynamic_cast<BStringView*>(panel.ChildAt(0));
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->Text(), "Wavetrail \u2013 an Umbra hack");
  auto* info = dynamic_cast<BTextView*>(panel.ChildAt(1));
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->IsEditable());
}

}  // namespace
