// Settings, their corrections, the colour table, the saved record, the tick,
// the factory and the panel.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ColorPrinter.h"
#include "ConfigPanel.h"
#include "Message.h"
#include "ModuleFactory.h"
#include "PanelsProbe.h"
#include "settings/RecordFormat.h"
#include "Records.h"
#include "SecondsDelays.h"
#include "colors.h"

namespace {

using umbra::format_record;
using umbra::test::AddColor;
using umbra::test::SavedInt;

// Checks what a Panels makes of its settings record: defaults for missing or mistyped fields,
// limits on depth and piece size, the tick from the delay, the colour table, and the record
// written back. A typical test fills a BMessage, constructs a Panels from it, then compares
// private state through PanelsProbe and the output of SaveState. Depth and piece size are saved as
// corrected, whereas ncolors is saved as stored. The colour table test depends on the clock,
// because the constructor takes its seed from there.
TEST(PanelsSettings, EmptyRecordGivesDefaultsAndSavesThem) {
  BMessage settings;
  Panels p(&settings, 0);
  // The default delay of 5 seconds, in microseconds.
  EXPECT_EQ(p.TickSize(), 5000000);
  EXPECT_EQ(PanelsProbe::background(p), (rgb_color{0, 0, 0, 255}));
  EXPECT_EQ(PanelsProbe::foreground(p), (rgb_color{255, 255, 255, 255}));
  EXPECT_EQ(PanelsProbe::maxDepth(p), 12u);
  EXPECT_EQ(PanelsProbe::minWidth(p), 20u);
  EXPECT_EQ(PanelsProbe::minHeight(p), 20u);
  EXPECT_EQ(PanelsProbe::ncolors(p), 64);
  EXPECT_EQ(PanelsProbe::colorCount(p), 64u);
  EXPECT_EQ(PanelsProbe::currentColor(p), 0u);

  BMessage saved;
  EXPECT_EQ(p.SaveState(&saved), B_OK);
  // The vectors are compared in order, so the sequence of the listed fields counts as well as
  // their values.
  EXPECT_EQ(format_record(saved),
            (std::vector<std::string>{"eraseMode int32 -1", "eraseSpeed int32 400",
                                      "delay int32 5", "maxDepth int32 12", "minWidth int32 20",
                                      "minHeight int32 20", "ncolors int32 64",
                                      "background color 0 0 0 255",
                                      "foreground color 255 255 255 255"}));
}

TEST(PanelsSettings, StoredValuesAreReadAndSavedBack) {
  BMessage settings;
  settings.AddInt32("eraseMode", 2);
  settings.AddInt32("eraseSpeed", 9);
  settings.AddInt32("delay", 3);
  settings.AddInt32("maxDepth", 6);
  settings.AddInt32("minWidth", 30);
  settings.AddInt32("minHeight", 40);
  settings.AddInt32("ncolors", 10);
  AddColor(settings, "background", rgb_color{1, 2, 3, 4});
  AddColor(settings, "foreground", rgb_color{5, 6, 7, 8});
  Panels p(&settings, 0);
  EXPECT_EQ(p.TickSize(), 3000000);
  // Saves into the record that was read. BMessage's Add calls append to a name that is already
  // there, so old values have to be replaced for each field to show once.
  EXPECT_EQ(p.SaveState(&settings), B_OK);
  EXPECT_EQ(format_record(settings),
            (std::vector<std::string>{"eraseMode int32 2", "eraseSpeed int32 9", "delay int32 3",
                                      "maxDepth int32 6", "minWidth int32 30",
                                      "minHeight int32 40", "ncolors int32 10",
                                      "background color 1 2 3 4", "foreground color 5 6 7 8"}));
}

TEST(PanelsSettings, MistypedFieldsTakeTheirDefaults) {
  BMessage settings;
  settings.AddFloat("delay", 1.0f);
  // The type must match exactly: converted, true would give a depth of 1 instead of the default
  // 12.
  settings.AddBool("maxDepth", true);
  settings.AddDouble("minWidth", 3.0);
  settings.AddString("minHeight", "3");
  settings.AddFloat("ncolors", 2.0f);
  // Four bytes long like a colour, but its type code is int32, so it does not count as one.
  settings.AddInt32("background", 0x01020304);
  // The right type code with a byte too few: an rgb_color takes four.
  const uint8 three[3] = {9, 9, 9};
  settings.AddData("foreground", B_RGB_COLOR_TYPE, three, 3);
  Panels p(&settings, 0);
  EXPECT_EQ(p.TickSize(), 5000000);
  EXPECT_EQ(PanelsProbe::maxDepth(p), 12u);
  EXPECT_EQ(PanelsProbe::minWidth(p), 20u);
  EXPECT_EQ(PanelsProbe::minHeight(p), 20u);
  EXPECT_EQ(PanelsProbe::ncolors(p), 64);
  EXPECT_EQ(PanelsProbe::background(p), (rgb_color{0, 0, 0, 255}));
  EXPECT_EQ(PanelsProbe::foreground(p), (rgb_color{255, 255, 255, 255}));
}

// The depth is kept within 1 .. 1000 and pieces at least 2 x 2, all compared
// as unsigned; the corrected values are saved.
TEST(PanelsSettings, DepthAndPieceSizeAreCorrected) {
  // Stored values are signed, used ones unsigned. A stored -1 becomes 4294967295: as maxDepth that
  // exceeds 1000 and is cut to it, as minWidth it is above the minimum of 2 and stays.
  struct Case {
    const char* key;
    int32 stored;
    uint32 used;
  };
  const Case cases[] = {
      {"maxDepth", 0, 1},           {"maxDepth", 1, 1},
      {"maxDepth", 1000, 1000},     {"maxDepth", 1001, 1000},
      {"maxDepth", 5000, 1000},     {"maxDepth", INT32_MAX, 1000},
      {"maxDepth", -1, 1000},       {"maxDepth", INT32_MIN, 1000},
      {"minWidth", 0, 2},           {"minWidth", 1, 2},
      {"minWidth", 2, 2},           {"minWidth", -1, 0xFFFFFFFFu},
      {"minWidth", INT32_MIN, 0x80000000u},
      {"minHeight", 0, 2},          {"minHeight", 1, 2},
      {"minHeight", 3, 3},          {"minHeight", -1, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << "=" << c.stored);
    BMessage settings;
    settings.AddInt32(c.key, c.stored);
    Panels p(&settings, 0);
    const std::string key = c.key;
    const uint32 used = key == "maxDepth"   ? PanelsProbe::maxDepth(p)
                        : key == "minWidth" ? PanelsProbe::minWidth(p)
                                            : PanelsProbe::minHeight(p);
    EXPECT_EQ(used, c.used);
    // The record holds the unsigned value's bits as an int32, so 0xFFFFFFFF is saved as -1 and
    // cast back here.
    EXPECT_EQ(static_cast<uint32>(SavedInt(p, c.key)), c.used);
  }
}

// Seconds times a million, unsigned, in 64 bits.
TEST(PanelsSettings, DelayProductKeepsAllItsBits) {
  // A 32-bit unsigned product would already wrap at 4295 seconds, which make 4295000000
  // microseconds against a largest value of 4294967295.
  for (const umbra::test::SecondsDelay c : umbra::test::kSecondsDelays) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("delay", c.stored);
    Panels p(&settings, 0);
    EXPECT_EQ(p.TickSize(), c.tick);
  }
}

// The constructor seeds the generator from the clock and makes the colours
// straight after: the table is make_random_colormap's plain colours from
// that seed, as many as fit. Built again if the second turned meanwhile.
std::vector<rgb_color> ColoursFromConstruction(BMessage& settings, Panels** made) {
  for (;;) {
    const time_t before = time(nullptr);
    // The object that is kept goes out through made and belongs to the caller, who deletes it.
    auto* p = new Panels(&settings, 0);
    if (time(nullptr) != before) {
      delete p;
      continue;
    }
    // Rewinds the generator to the constructor's seed, so the call below repeats the draws that
    // filled the table.
    srandom(static_cast<unsigned>(before));
    // Entries past the colours in use stay zero, and the caller compares those too.
    std::vector<rgb_color> expected(Panels::kMaxColors, rgb_color{0, 0, 0, 0});
    int32 count = PanelsProbe::ncolors(*p);
    // ncolors keeps the stored value, which can be INT32_MAX, while expected has room for
    // kMaxColors entries.
    if (count > Panels::kMaxColors) count = Panels::kMaxColors;
    make_random_colormap(expected.data(), &count, false);
    *made = p;
    return expected;
  }
}

TEST(PanelsSettings, ColourTableHoldsAtMost255Colours) {
  struct Case {
    int32 stored;
    uint32 used;
  };
  // 254, 255 and 256 lie around the limit; beyond it the number of colours in use stops growing.
  for (const Case c : {Case{1, 1}, Case{64, 64}, Case{254, 254}, Case{255, 255}, Case{256, 255},
                       Case{300, 255}, Case{INT32_MAX, 255}}) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("ncolors", c.stored);
    Panels* p = nullptr;
    const auto expected = ColoursFromConstruction(settings, &p);
    EXPECT_EQ(PanelsProbe::colorCount(*p), c.used);
    const rgb_color* map = PanelsProbe::colorMap(*p);
    EXPECT_EQ(std::vector<rgb_color>(map, map + Panels::kMaxColors), expected);
    for (uint32 i = 0; i < c.used; ++i) {
      EXPECT_EQ(map[i].alpha, 255) << i;
      EXPECT_LT(map[i].red, 255) << i;
    }
    // Saved as stored, so the user's setting survives.
    EXPECT_EQ(SavedInt(*p, "ncolors"), c.stored);
    delete p;
  }
}

// No colours asked for: no draws, and the one colour is the foreground.
TEST(PanelsSettings, NoColoursUsesTheForeground) {
  for (const int32 stored : {0, -1, -64, INT32_MIN}) {
    SCOPED_TRACE(stored);
    BMessage settings;
    settings.AddInt32("ncolors", stored);
    AddColor(settings, "foreground", rgb_color{10, 20, 30, 255});
    Panels p(&settings, 0);
    EXPECT_EQ(PanelsProbe::colorCount(p), 1u);
    EXPECT_EQ(PanelsProbe::colorMap(p)[0], (rgb_color{10, 20, 30, 255}));
    // Unlike the depth, a count below 1 is corrected in colorCount and not in the saved field.
    EXPECT_EQ(SavedInt(p, "ncolors"), stored);
  }
}

TEST(PanelsSettings, FactoryMakesPanels) {
  BMessage settings;
  // The record is empty, so the expected tick is the default delay of 5 seconds.
  umbra::test::ExpectFactoryMakes<Panels>(settings, 3, 5000000);
}

TEST(PanelsSettings, PanelHasTitleAndCredits) {
  BMessage settings;
  Panels p(&settings, 0);
  umbra::test::ExpectPanel(p, "Panels \u2013 an Umbra hack", umbra::test::Credits::kNotEmpty);
}

}  // namespace
