// Settings, the saved record, the tick, the factory, the panel and the
// colours a run starts with.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ConfigPanel.h"
#include "FireworksProbe.h"
#include "Message.h"
#include "ModuleFactory.h"
#include "settings/RecordFormat.h"
#include "Records.h"
#include "Stage.h"

namespace {

using umbra::format_record;
using umbra::test::AddColor;

// Checks which values a Fireworks takes from a settings record, which it corrects, and what it
// saves. Most tests build the module from a BMessage and need no view, because the constructor
// already reads the settings and fills the pool; FireworksProbe shows the values in use and
// SaveState the values written. Only the test of the three colours starts a run, and the last two
// cover the factory and the panel.
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};

TEST(FireworksSettings, EmptyRecordGivesDefaultsAndSavesThem) {
  BMessage settings;
  Fireworks f(&settings, 0);
  EXPECT_EQ(f.TickSize(), 10000);
  EXPECT_EQ(FireworksProbe::count(f), 100u);
  EXPECT_EQ(FireworksProbe::frequency(f), 30u);
  EXPECT_EQ(FireworksProbe::scatter(f), 20u);
  EXPECT_EQ(FireworksProbe::foreground(f), kWhite);
  EXPECT_EQ(FireworksProbe::background(f), kBlack);

  // Saved into a fresh record, so all seven lines, defaults included, must have been written by
  // SaveState.
  BMessage saved;
  EXPECT_EQ(f.SaveState(&saved), B_OK);
  EXPECT_EQ(format_record(saved),
            (std::vector<std::string>{"eraseMode int32 -1", "eraseSpeed int32 400", "count int32 100",
                                      "frequency int32 30", "scatter int32 20",
                                      "background color 0 0 0 255",
                                      "foreground color 255 255 255 255"}));
}

TEST(FireworksSettings, StoredValuesAreReadAndSavedBackInPlace) {
  BMessage settings;
  settings.AddInt32("eraseMode", 2);
  settings.AddInt32("eraseSpeed", 9);
  settings.AddInt32("count", 7);
  settings.AddInt32("frequency", 3);
  settings.AddInt32("scatter", 5);
  // The four bytes of each colour differ, alpha included, so swapped channels or an alpha forced
  // to 255 would show in the saved lines.
  AddColor(settings, "background", rgb_color{1, 2, 3, 4});
  AddColor(settings, "foreground", rgb_color{250, 251, 252, 253});
  Fireworks f(&settings, 0);
  EXPECT_EQ(FireworksProbe::count(f), 7u);
  EXPECT_EQ(f.TickSize(), 10000);

  // Saving into the record it came from replaces every value at index 0.
  EXPECT_EQ(f.SaveState(&settings), B_OK);
  EXPECT_EQ(format_record(settings),
            (std::vector<std::string>{"eraseMode int32 2", "eraseSpeed int32 9", "count int32 7",
                                      "frequency int32 3", "scatter int32 5",
                                      "background color 1 2 3 4",
                                      "foreground color 250 251 252 253"}));
}

// Zeros become the defaults and a pool too large to allocate is capped; what
// is saved is the value in use.
TEST(FireworksSettings, CorrectedValuesAreUsedAndSaved) {
  struct Case {
    const char* key;
    int32 stored;
    int32 used;
  };
  // Negative numbers count as large unsigned ones. A count of -1 is therefore above the limit and
  // becomes 100000, while frequency and scatter have no upper limit and come back as -1. Zero is
  // replaced by the default in all three.
  const Case cases[] = {
      {"count", 0, 100},
      {"count", 1, 1},
      {"count", 100000, 100000},
      {"count", 100001, 100000},
      {"count", INT32_MAX, 100000},
      {"count", -1, 100000},
      {"count", INT32_MIN, 100000},
      {"frequency", 0, 30},
      {"frequency", -1, -1},
      {"scatter", 0, 20},
      {"scatter", INT32_MAX, INT32_MAX},
      {"scatter", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    BMessage settings;
    settings.AddInt32(c.key, c.stored);
    Fireworks f(&settings, 0);
    // Reading the value back from a saved record lets one check serve all three keys.
    BMessage saved;
    f.SaveState(&saved);
    int32 written = 0;
    // Stops here if the key was not saved, since written would then hold only its starting 0.
    ASSERT_EQ(saved.FindInt32(c.key, &written), B_OK);
    EXPECT_EQ(written, c.used);
    // The pool is sized and its free list linked in the constructor, so both can be checked
    // without a run.
    if (std::string(c.key) == "count") {
      EXPECT_EQ(FireworksProbe::count(f), static_cast<uint32>(c.used));
      // Every record of the pool is on the free list.
      EXPECT_EQ(FireworksProbe::InUse(f), 0);
    }
  }
}

TEST(FireworksSettings, MistypedOrMisshapenFieldsTakeTheirDefaults) {
  BMessage settings;
  // Converted, these three would give 5, 1 and 3, none of which is the default of 100, 30 or 20.
  settings.AddFloat("count", 5.0f);
  settings.AddBool("frequency", true);
  settings.AddDouble("scatter", 3.0);
  // A colour must be exactly four bytes of the colour type.
  const uint8 three[3] = {9, 9, 9};
  settings.AddData("foreground", B_RGB_COLOR_TYPE, three, 3);
  // An int32 is also four bytes long, so this one can only be refused by its type.
  settings.AddInt32("background", 0x11223344);
  Fireworks f(&settings, 0);
  EXPECT_EQ(FireworksProbe::count(f), 100u);
  EXPECT_EQ(FireworksProbe::frequency(f), 30u);
  EXPECT_EQ(FireworksProbe::scatter(f), 20u);
  EXPECT_EQ(FireworksProbe::foreground(f), kWhite);
  EXPECT_EQ(FireworksProbe::background(f), kBlack);

  // The second record covers the other ways to miss: the right type with one byte too many, and
  // the right length with the wrong type.
  BMessage five;
  const uint8 bytes[5] = {1, 2, 3, 4, 5};
  five.AddData("background", B_RGB_COLOR_TYPE, bytes, 5);
  five.AddData("foreground", B_RAW_TYPE, bytes, 4);
  Fireworks g(&five, 0);
  EXPECT_EQ(FireworksProbe::background(g), kBlack);
  EXPECT_EQ(FireworksProbe::foreground(g), kWhite);
}

// The view colour is always black; high and low come from the settings. The
// background is only the low colour the pieces' trails are erased with.
TEST(FireworksSettings, StartSaverSetsTheThreeColours) {
  // Neither colour is a default, so the checks below cannot pass on values the module would have
  // used anyway.
  BMessage settings;
  AddColor(settings, "background", rgb_color{10, 20, 30, 255});
  AddColor(settings, "foreground", rgb_color{200, 100, 50, 255});
  Fireworks f(&settings, 0);
  umbra::test::Stage stage(64, 48);
  EXPECT_EQ(f.StartSaver(&stage.view(), false), B_OK);
  EXPECT_EQ(stage->ViewColor(), kBlack);
  EXPECT_EQ(stage->HighColor(), (rgb_color{200, 100, 50, 255}));
  EXPECT_EQ(stage->LowColor(), (rgb_color{10, 20, 30, 255}));
  // A start with the flag set to true must give the same black view colour.
  EXPECT_EQ(f.StartSaver(&stage.view(), true), B_OK);
  EXPECT_EQ(stage->ViewColor(), kBlack);
}

TEST(FireworksSettings, FactoryMakesAFireworks) {
  BMessage settings;
  // The tick is 10000 with an empty record too, so it cannot show that the settings reached the
  // module; the count of 3 read below does.
  settings.AddInt32("count", 3);
  const auto saver = umbra::test::ExpectFactoryMakes<Fireworks>(settings, 7, 10000);
  // The probe needs a Fireworks, not the general saver type. A failed cast gives null, and the
  // assertion then ends the test before the pointer is used.
  auto* f = dynamic_cast<Fireworks*>(saver.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FireworksProbe::count(*f), 3u);
  umbra::test::ExpectRandomizable(*saver);
}

TEST(FireworksSettings, PanelHasTitleAndCredits) {
  BMessage settings;
  Fireworks f(&settings, 0);
  umbra::test::ExpectPanel(f, "Fireworks \u2013 an Umbra hack",
                           umbra::test::Credits::kNotEmpty);
}

}  // namespace
