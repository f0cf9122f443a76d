// Settings, the saved record, the tick, the factory and the panel.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ConfigPanel.h"
#include "Message.h"
#include "ModuleFactory.h"
#include "settings/RecordFormat.h"
#include "TendrilProbe.h"

namespace {

using umbra::format_record;

// The defaults are checked twice, in the fields through the probe and in the record that SaveState
// writes. A default changed in one place only makes the two disagree.
TEST(TendrilSettings, EmptyRecordGivesDefaultsAndSavesThem) {
  BMessage settings;
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 200000);
  EXPECT_EQ(TendrilProbe::ncolors(t), 64u);
  EXPECT_EQ(TendrilProbe::eraseSpeedCopy(t), 400u);
  EXPECT_EQ(TendrilProbe::eraseMode(t), -1);
  EXPECT_EQ(TendrilProbe::colormapKind(t), -1);
  EXPECT_FALSE(TendrilProbe::brightColors(t));

  BMessage saved;
  EXPECT_EQ(t.SaveState(&saved), B_OK);
  EXPECT_EQ(format_record(saved), (std::vector<std::string>{
                                 "eraseMode int32 -1", "eraseSpeed int32 400", "delay int32 200000",
                                 "ncolors int32 64", "colormapKind int32 -1",
                                 "brightColors bool false"}));
}

TEST(TendrilSettings, StoredValuesAreReadAndSavedBack) {
  BMessage settings;
  settings.AddInt32("eraseMode", 3);
  // Zero is a real value here and must not be taken for a missing field, which would give 400.
  settings.AddInt32("eraseSpeed", 0);
  settings.AddInt32("delay", 1234);
  settings.AddInt32("ncolors", 7);
  settings.AddInt32("colormapKind", 1);
  settings.AddBool("brightColors", true);
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 1234);
  EXPECT_EQ(TendrilProbe::eraseSpeedCopy(t), 0u);

  // Saving into the record it came from replaces every value in place.
  EXPECT_EQ(t.SaveState(&settings), B_OK);
  EXPECT_EQ(format_record(settings), (std::vector<std::string>{
                                    "eraseMode int32 3", "eraseSpeed int32 0", "delay int32 1234",
                                    "ncolors int32 7", "colormapKind int32 1",
                                    "brightColors bool true"}));
}

// Each key is present but holds another type than the one Tendril reads. The value must be
// ignored, not converted: a delay of 5.0 gives 200000, not 5.
TEST(TendrilSettings, MistypedFieldsTakeTheirDefaults) {
  BMessage settings;
  settings.AddFloat("delay", 5.0f);
  settings.AddBool("ncolors", true);
  // An integer 1 does not count as true; the flag stays at its default of false.
  settings.AddInt32("brightColors", 1);
  settings.AddFloat("eraseSpeed", 10.0f);
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 200000);
  EXPECT_EQ(TendrilProbe::ncolors(t), 64u);
  // The speed is held in two fields, one unsigned and one signed, and both must fall back to 400.
  EXPECT_EQ(TendrilProbe::eraseSpeedCopy(t), 400u);
  EXPECT_EQ(TendrilProbe::eraseSpeed(t), 400);
  EXPECT_FALSE(TendrilProbe::brightColors(t));
}

// A stored -1 has all 32 bits set, so as an unsigned number it is 4294967295, and the 64-bit tick
// must keep that value.
TEST(TendrilSettings, DelayIsWidenedWithoutSign) {
  BMessage settings;
  settings.AddInt32("delay", -1);
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 4294967295LL);
}

// "ncolors" is a divisor (at least 1) and an allocation size (capped).
TEST(TendrilSettings, ColourCountIsKeptUsable) {
  struct Case {
    int32 stored;
    uint32 used;
  };
  // The limits apply to the unsigned reading of the stored value. So -1 becomes 4294967295 and
  // INT32_MIN becomes 2147483648, and both end at the cap, not at 1. Only 0 is raised to 1.
  const Case cases[] = {
      {0, 1u},
      {1, 1u},
      {64, 64u},
      {static_cast<int32>(Tendril::kMaxColors), Tendril::kMaxColors},
      {static_cast<int32>(Tendril::kMaxColors) + 1, Tendril::kMaxColors},
      {INT32_MAX, Tendril::kMaxColors},
      {-1, Tendril::kMaxColors},
      {INT32_MIN, Tendril::kMaxColors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("ncolors", c.stored);
    Tendril t(&settings, 0);
    EXPECT_EQ(TendrilProbe::ncolors(t), c.used);
    BMessage saved;
    t.SaveState(&saved);
    int32 written = 0;
    ASSERT_EQ(saved.FindInt32("ncolors", &written), B_OK);
    // SaveState writes the limited count, not the stored one: a record that held 0 is saved with
    // 1.
    EXPECT_EQ(static_cast<uint32>(written), c.used);
  }
}

TEST(TendrilSettings, FactoryMakesATendril) {
  BMessage settings;
  // A delay other than the default of 200000 tells a saver that read this record from one that did
  // not; the same 99 is passed to the check below.
  settings.AddInt32("delay", 99);
  const auto saver = umbra::test::ExpectFactoryMakes<Tendril>(settings, 7, 99);
  // Stops the test here on null, before the pointer is dereferenced.
  ASSERT_NE(saver, nullptr);
  umbra::test::ExpectRandomizable(*saver);
}

TEST(TendrilSettings, PanelHasTitleAndCredits) {
  BMessage settings;
  Tendril t(&settings, 0);
  umbra::test::ExpectPanel(t, "Tendril \u2013 an Umbra hack", umbra::test::Credits::kNotEmpty);
}

}  // namespace
