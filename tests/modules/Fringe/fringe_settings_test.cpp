// Settings, their corrections, the saved record, the tick, the factory and
// the panel.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ConfigPanel.h"
#include "FringeProbe.h"
#include "Message.h"
#include "ModuleFactory.h"
#include "settings/RecordFormat.h"
#include "Records.h"
#include "SecondsDelays.h"

namespace {

using umbra::format_record;
using umbra::test::AddColor;
using umbra::test::SavedInt;

// An empty record has no field to read, so each setting falls back to its default. The tick is the
// default delay in microseconds: 5 * 1000000 = 5000000.
TEST(FringeSettings, EmptyRecordGivesDefaultsAndSavesThem) {
  BMessage settings;
  Fringe f(&settings, 0);
  EXPECT_EQ(f.TickSize(), 5000000);
  EXPECT_EQ(FringeProbe::foreground(f), (rgb_color{255, 0, 0, 255}));
  EXPECT_EQ(FringeProbe::background(f), (rgb_color{49, 61, 225, 255}));
  EXPECT_TRUE(FringeProbe::randomColors(f));
  EXPECT_EQ(FringeProbe::offset(f), 50u);
  EXPECT_EQ(FringeProbe::ncolors(f), 64u);
  EXPECT_EQ(FringeProbe::delay(f), 5u);
  // Constructing the saver makes no ramp, so code that reads the map before a picture is drawn has
  // to expect null.
  EXPECT_EQ(FringeProbe::colorMap(f), nullptr);

  BMessage saved;
  EXPECT_EQ(f.SaveState(&saved), B_OK);
  // Vectors are compared element by element, so a change in the order, type or text of any saved
  // field fails here, not only a change of value.
  EXPECT_EQ(format_record(saved),
            (std::vector<std::string>{"eraseMode int32 -1", "eraseSpeed int32 400",
                                      "delay int32 5", "offset int32 50", "ncolors int32 64",
                                      "random bool true", "background color 49 61 225 255",
                                      "foreground color 255 0 0 255"}));
}

// Every value differs from its default, so a field that was skipped on reading would show up in
// the saved record.
TEST(FringeSettings, StoredValuesAreReadAndSavedBack) {
  BMessage settings;
  settings.AddInt32("eraseMode", 3);
  settings.AddInt32("eraseSpeed", 7);
  settings.AddInt32("delay", 2);
  settings.AddInt32("offset", 9);
  settings.AddInt32("ncolors", 100);
  settings.AddBool("random", false);
  AddColor(settings, "background", rgb_color{1, 2, 3, 4});
  AddColor(settings, "foreground", rgb_color{5, 6, 7, 8});
  Fringe f(&settings, 0);
  EXPECT_EQ(f.TickSize(), 2000000);
  EXPECT_FALSE(FringeProbe::randomColors(f));

  // Saving into the record it came from replaces every value in place.
  EXPECT_EQ(f.SaveState(&settings), B_OK);
  // The colours keep their stored alpha, 4 and 8; neither reading nor saving forces them opaque.
  EXPECT_EQ(format_record(settings),
            (std::vector<std::string>{"eraseMode int32 3", "eraseSpeed int32 7", "delay int32 2",
                                      "offset int32 9", "ncolors int32 100", "random bool false",
                                      "background color 1 2 3 4", "foreground color 5 6 7 8"}));
}

// Each field has the right name but the wrong type or size. The stored values are chosen to differ
// from the defaults, so a careless conversion would be noticed.
TEST(FringeSettings, MistypedFieldsTakeTheirDefaults) {
  BMessage settings;
  settings.AddFloat("delay", 1.0f);
  // Taken as a number, true would be 1 and then be raised to 2; the expected 64 shows that the
  // field was ignored.
  settings.AddBool("ncolors", true);
  // Read as a bool, this 0 would turn random colours off, while the default is on.
  settings.AddInt32("random", 0);
  settings.AddDouble("offset", 3.0);
  // An int32 is as large as an rgb_color, four bytes, so only the type code tells them apart.
  settings.AddInt32("background", 0x01020304);
  // Here the type code is right and the length is wrong: five bytes where a colour has four.
  const uint8 five[5] = {9, 9, 9, 9, 9};
  settings.AddData("foreground", B_RGB_COLOR_TYPE, five, 5);
  Fringe f(&settings, 0);
  EXPECT_EQ(f.TickSize(), 5000000);
  EXPECT_EQ(FringeProbe::ncolors(f), 64u);
  EXPECT_EQ(FringeProbe::offset(f), 50u);
  EXPECT_TRUE(FringeProbe::randomColors(f));
  EXPECT_EQ(FringeProbe::background(f), (rgb_color{49, 61, 225, 255}));
  EXPECT_EQ(FringeProbe::foreground(f), (rgb_color{255, 0, 0, 255}));
}

// Fewer than two colours are raised to two; a count read as a huge unsigned
// number (a negative setting) is capped rather than allocated. The corrected
// count is what is saved.
TEST(FringeSettings, ColourCountIsKeptWithinTwoAndTheCap) {
  struct Case {
    int32 stored;
    uint32 used;
  };
  const uint32 cap = Fringe::kMaxColors;
  // Both sides of each limit are tried. A stored -1 becomes 4294967295 as a uint32 and INT32_MIN
  // becomes 2147483648; both lie above the cap and come out as the cap, not as 2.
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{64, 64},
                       Case{static_cast<int32>(cap), cap}, Case{static_cast<int32>(cap) + 1, cap},
                       Case{INT32_MAX, cap}, Case{-1, cap}, Case{INT32_MIN, cap}}) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("ncolors", c.stored);
    Fringe f(&settings, 0);
    EXPECT_EQ(FringeProbe::ncolors(f), c.used);
    EXPECT_EQ(static_cast<uint32>(SavedInt(f, "ncolors")), c.used);
  }
}

// An offset of 0 is used as 1 when drawing (see the picture tests) but kept
// and saved as it was stored.
TEST(FringeSettings, OffsetIsSavedAsStored) {
  // The member is unsigned, so -1 is held as 4294967295; the cast back on saving gives -1 again,
  // and no bits are lost either way.
  for (const int32 stored : {0, 1, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(stored);
    BMessage settings;
    settings.AddInt32("offset", stored);
    Fringe f(&settings, 0);
    EXPECT_EQ(FringeProbe::offset(f), static_cast<uint32>(stored));
    EXPECT_EQ(SavedInt(f, "offset"), stored);
  }
}

// Seconds times a million, unsigned, in 64 bits.
TEST(FringeSettings, DelayProductKeepsAllItsBits) {
  // A 32-bit product would wrap for long delays: a stored -1 counts as 4294967295 seconds, which
  // makes 4294967295000000 microseconds.
  for (const umbra::test::SecondsDelay c : umbra::test::kSecondsDelays) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("delay", c.stored);
    Fringe f(&settings, 0);
    EXPECT_EQ(f.TickSize(), c.tick);
    EXPECT_EQ(SavedInt(f, "delay"), c.stored);
  }
}

TEST(FringeSettings, FactoryMakesAFringe) {
  BMessage settings;
  const auto saver = umbra::test::ExpectFactoryMakes<Fringe>(settings, 3, 5000000);
  // The check below dereferences the pointer, so a null saver has to end the test here.
  ASSERT_NE(saver, nullptr);
  umbra::test::ExpectRandomizable(*saver);
}

TEST(FringeSettings, PanelHasTitleAndCredits) {
  BMessage settings;
  Fringe f(&settings, 0);
  // The title holds an en dash, written as an escape; a plain hyphen in the panel would not match.
  umbra::test::ExpectPanel(f, "Fringe \u2013 an Umbra hack", umbra::test::Credits::kNotEmpty);
}

}  // namespace
