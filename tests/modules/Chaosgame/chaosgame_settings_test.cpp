// Settings, the saved record after a run, the tick, the factory and the
// panel.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ChaosgameProbe.h"
#include "ConfigPanel.h"
#include "Message.h"
#include "ModuleFactory.h"
#include "ModuleRun.h"
#include "settings/RecordFormat.h"
#include "Stage.h"

namespace {

using umbra::format_record;
using umbra::test::RunFrames;
using umbra::test::Stage;

// Follows a settings record through the module: what the constructor takes from it, what a run
// makes of it, and what SaveState writes back. The tests fill a BMessage, build a Chaosgame from
// it and look at private values through ChaosgameProbe, while format_record turns a saved record
// into lines so that it can be compared as a whole. The remaining tests check the colours a start
// leaves on the view, the factory and the panel.
TEST(ChaosgameSettings, EmptyRecordGivesDefaultsAndARunSavesThem) {
  BMessage settings;
  Chaosgame c(&settings, 0);
  EXPECT_EQ(c.TickSize(), 400000);
  RunFrames(c, 64, 48, 3);
  EXPECT_EQ(ChaosgameProbe::pointsPerFrame(c), 2000);
  EXPECT_EQ(ChaosgameProbe::colorCount(c), 64u);

  // A fresh record, so the eight lines expected below can only come from SaveState; the comparison
  // fixes their order as well.
  BMessage saved;
  EXPECT_EQ(c.SaveState(&saved), B_OK);
  EXPECT_EQ(format_record(saved),
            (std::vector<std::string>{"eraseMode int32 -1", "eraseSpeed int32 400",
                                      "delay int32 400000", "count int32 2000",
                                      "cycles int32 100", "ncolors int32 64", "size int32 1",
                                      "colormapKind int32 -1"}));
}

// The module mends what would divide by zero or allocate without bound when
// it uses a setting, but saves every setting as it was read.
TEST(ChaosgameSettings, OddValuesAreSavedAsRead) {
  BMessage settings;
  settings.AddInt32("eraseMode", 4);
  settings.AddInt32("eraseSpeed", -3);
  // Read as an unsigned 32-bit number, -1 is 4294967295, and the tick has to come back as that
  // positive value.
  settings.AddInt32("delay", -1);
  settings.AddInt32("count", INT32_MAX);
  settings.AddInt32("cycles", 0);
  settings.AddInt32("ncolors", 0);
  settings.AddInt32("size", 9);
  settings.AddInt32("colormapKind", 0);
  Chaosgame c(&settings, 0);
  // The delay is an unsigned number of microseconds.
  EXPECT_EQ(c.TickSize(), 4294967295LL);
  RunFrames(c, 8, 8, 2);
  EXPECT_EQ(ChaosgameProbe::pointsPerFrame(c), Chaosgame::kMaxPointsPerFrame);
  EXPECT_EQ(ChaosgameProbe::colorCount(c), 1u);

  // Saving comes after the run to show that using a corrected value does not store it: count is
  // still 2147483647 although the frames were held to kMaxPointsPerFrame. The target is the record
  // the settings came from, and each name is expected once, so values must be replaced, not
  // appended.
  EXPECT_EQ(c.SaveState(&settings), B_OK);
  EXPECT_EQ(format_record(settings),
            (std::vector<std::string>{"eraseMode int32 4", "eraseSpeed int32 -3", "delay int32 -1",
                                      "count int32 2147483647", "cycles int32 0",
                                      "ncolors int32 0", "size int32 9", "colormapKind int32 0"}));
}

TEST(ChaosgameSettings, MistypedFieldsTakeTheirDefaults) {
  // Each value would differ from the default if it were converted: a count of true would give 1
  // instead of 2000, and cycles of 1.0 would give 1 instead of 100.
  BMessage settings;
  settings.AddFloat("delay", 5.0f);
  settings.AddBool("count", true);
  settings.AddDouble("cycles", 1.0);
  settings.AddFloat("ncolors", 3.0f);
  settings.AddBool("size", false);
  settings.AddFloat("colormapKind", 0.0f);
  Chaosgame c(&settings, 0);
  EXPECT_EQ(c.TickSize(), 400000);
  EXPECT_EQ(ChaosgameProbe::count(c), 2000);
  EXPECT_EQ(ChaosgameProbe::cycles(c), 100u);
  EXPECT_EQ(ChaosgameProbe::ncolors(c), 64u);
  EXPECT_EQ(ChaosgameProbe::size(c), 1);
  EXPECT_EQ(ChaosgameProbe::colormapKind(c), -1);
}

// "ncolors" is a divisor (at least 1) and the size of the map (capped).
TEST(ChaosgameSettings, ColourCountIsKeptUsable) {
  struct Case {
    int32 stored;
    uint32 used;
  };
  // The stored number is taken as unsigned before the limits apply. So -1 counts as 4294967295 and
  // INT32_MIN as 2147483648, and both end at the cap, not at 1.
  const Case cases[] = {{0, 1u},
                        {1, 1u},
                        {64, 64u},
                        {65536, 65536u},
                        {65537, Chaosgame::kMaxColors},
                        {INT32_MAX, Chaosgame::kMaxColors},
                        {-1, Chaosgame::kMaxColors},
                        {INT32_MIN, Chaosgame::kMaxColors}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("ncolors", c.stored);
    settings.AddInt32("colormapKind", 0);
    Chaosgame g(&settings, 0);
    EXPECT_EQ(ChaosgameProbe::colorCount(g), c.used);
    Stage stage(16, 16);
    g.StartSaver(&stage.view(), false);
    // A corner's colour is an index into the map, so with a count of 1 only index 0 passes. The
    // cast makes a negative index fail too, since it turns into a huge number.
    for (int32 k = 0; k < ChaosgameProbe::cornerCount(g); ++k)
      EXPECT_LT(static_cast<uint32>(ChaosgameProbe::cornerColor(g, k)), c.used);
  }
}

TEST(ChaosgameSettings, StartSaverSetsOnlyTheViewColour) {
  BMessage settings;
  // With one point a frame, a single Draw may change at most one of the 1024 pixels after the
  // fill, hence the bound of 1023 below.
  settings.AddInt32("count", 1);
  Chaosgame c(&settings, 0);
  Stage stage(32, 32);
  stage->SetLowColor(rgb_color{1, 2, 3, 255});
  EXPECT_EQ(c.StartSaver(&stage.view(), true), B_OK);
  EXPECT_EQ(stage->ViewColor(), (rgb_color{0, 0, 0, 255}));
  EXPECT_EQ(stage->LowColor(), (rgb_color{1, 2, 3, 255}));
  // The restart fills with the low colour the host gave the view.
  c.Draw(&stage.view(), 0);
  EXPECT_GE(stage.CountPixels(rgb_color{1, 2, 3, 255}), 32 * 32 - 1);
}

TEST(ChaosgameSettings, FactoryMakesAChaosgame) {
  BMessage settings;
  // 99 is not the default of 400000, so the expected tick proves that the factory handed the
  // settings on.
  settings.AddInt32("delay", 99);
  const auto saver = umbra::test::ExpectFactoryMakes<Chaosgame>(settings, 7, 99);
  ASSERT_NE(saver, nullptr);
  umbra::test::ExpectRandomizable(*saver);
}

TEST(ChaosgameSettings, PanelHasTitleAndCredits) {
  BMessage settings;
  Chaosgame c(&settings, 0);
  umbra::test::ExpectPanel(c, "Chaosgame \u2013 an Umbra hack", umbra::test::Credits::kNotEmpty);
}

}  // namespace
