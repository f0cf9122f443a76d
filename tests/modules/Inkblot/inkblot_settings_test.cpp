// Settings, the saved record, the tick, the factory and the panel.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ConfigPanel.h"
#include "InkblotProbe.h"
#include "Message.h"
#include "ModuleFactory.h"
#include "settings/RecordFormat.h"
#include "Records.h"
#include "SecondsDelays.h"

namespace {

using umbra::format_record;
using umbra::test::AddColor;

// Builds Inkblot objects from BMessage records and checks what they make of the stored fields. The
// fields are added before the object is constructed, and the results are read back through
// TickSize, SaveState and the private values that InkblotProbe exposes. Missing, mistyped and
// oversized values are covered along with ordinary ones. The tests of Move seed random() first, so
// their draws repeat from run to run. The factory and the panel are checked through helpers in
// umbra::test.
TEST(InkblotSettings, EmptyRecordGivesDefaultsAndSavesThem) {
  BMessage settings;
  Inkblot b(&settings, 0);
  EXPECT_EQ(b.TickSize(), 5000000);
  EXPECT_EQ(InkblotProbe::background(b), (rgb_color{0, 0, 0, 255}));
  EXPECT_EQ(InkblotProbe::foreground(b), (rgb_color{255, 255, 255, 255}));
  EXPECT_EQ(InkblotProbe::iterations(b), 4000u);
  EXPECT_EQ(InkblotProbe::offset(b), 4u);
  EXPECT_TRUE(InkblotProbe::xsymmetry(b));
  EXPECT_FALSE(InkblotProbe::ysymmetry(b));
  EXPECT_FALSE(InkblotProbe::monochrome(b));
  EXPECT_EQ(InkblotProbe::ramp(b), nullptr);

  BMessage saved;
  EXPECT_EQ(b.SaveState(&saved), B_OK);
  // The comparison covers order as well as content, so writing the same fields in another sequence
  // fails here.
  EXPECT_EQ(format_record(saved),
            (std::vector<std::string>{"eraseMode int32 -1", "eraseSpeed int32 400",
                                      "delay int32 5", "iterations int32 4000", "offset int32 4",
                                      "xsymmetry bool true", "ysymmetry bool false",
                                      "monochrome bool false", "background color 0 0 0 255",
                                      "foreground color 255 255 255 255"}));
}

TEST(InkblotSettings, StoredValuesAreReadAndSavedBack) {
  BMessage settings;
  settings.AddInt32("eraseMode", 8);
  settings.AddInt32("eraseSpeed", 0);
  settings.AddInt32("delay", 2);
  settings.AddInt32("iterations", 10);
  settings.AddInt32("offset", 0);
  settings.AddBool("xsymmetry", false);
  settings.AddBool("ysymmetry", true);
  settings.AddBool("monochrome", true);
  AddColor(settings, "background", rgb_color{1, 2, 3, 4});
  AddColor(settings, "foreground", rgb_color{5, 6, 7, 8});
  Inkblot b(&settings, 0);
  EXPECT_EQ(b.TickSize(), 2000000);

  // Saves into the very record that was read, so fields already present have to be replaced; the
  // expected list still holds one entry per field.
  EXPECT_EQ(b.SaveState(&settings), B_OK);
  EXPECT_EQ(format_record(settings),
            (std::vector<std::string>{"eraseMode int32 8", "eraseSpeed int32 0", "delay int32 2",
                                      "iterations int32 10", "offset int32 0",
                                      "xsymmetry bool false", "ysymmetry bool true",
                                      "monochrome bool true", "background color 1 2 3 4",
                                      "foreground color 5 6 7 8"}));
}

TEST(InkblotSettings, MistypedFieldsTakeTheirDefaults) {
  BMessage settings;
  settings.AddFloat("delay", 1.0f);
  settings.AddBool("iterations", true);
  // An integer 0 converted to bool would give false, so the expected true shows that the type must
  // match and nothing is converted.
  settings.AddInt32("xsymmetry", 0);
  settings.AddInt32("background", 0x01020304);
  // The type code is right but an rgb_color takes four bytes, so a size of three must also lead to
  // the default.
  const uint8 three[3] = {9, 9, 9};
  settings.AddData("foreground", B_RGB_COLOR_TYPE, three, 3);
  Inkblot b(&settings, 0);
  EXPECT_EQ(b.TickSize(), 5000000);
  EXPECT_EQ(InkblotProbe::iterations(b), 4000u);
  EXPECT_TRUE(InkblotProbe::xsymmetry(b));
  EXPECT_EQ(InkblotProbe::background(b), (rgb_color{0, 0, 0, 255}));
  EXPECT_EQ(InkblotProbe::foreground(b), (rgb_color{255, 255, 255, 255}));
}

// Seconds times a million, unsigned, in 64 bits.
TEST(InkblotSettings, DelayProductKeepsAllItsBits) {
  for (const umbra::test::SecondsDelay c : umbra::test::kSecondsDelays) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("delay", c.stored);
    Inkblot b(&settings, 0);
    // The product outgrows 32 bits early: 4295 seconds make 4295000000 microseconds, above
    // 4294967295.
    EXPECT_EQ(b.TickSize(), c.tick);
  }
}

// The ramp has one entry per step; a count that cannot be allocated (or
// painted within any tick) is brought down to the cap.
TEST(InkblotSettings, IterationsAreCapped) {
  struct Case {
    int32 stored;
    uint32 used;
  };
  const uint32 cap = Inkblot::kMaxIterations;
  // Negative numbers are read as unsigned: -1 becomes 4294967295 and INT32_MIN becomes 2147483648,
  // so both land above the cap and not below zero. Zero is a valid count and stays zero.
  for (const Case c : {Case{0, 0}, Case{4000, 4000}, Case{static_cast<int32>(cap), cap},
                       Case{static_cast<int32>(cap) + 1, cap}, Case{INT32_MAX, cap},
                       Case{-1, cap}, Case{INT32_MIN, cap}}) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("iterations", c.stored);
    Inkblot b(&settings, 0);
    EXPECT_EQ(InkblotProbe::iterations(b), c.used);
    // SaveState must write the count in use, so an oversized stored value is replaced by the cap
    // on the next save.
    BMessage saved;
    b.SaveState(&saved);
    int32 written = 0;
    saved.FindInt32("iterations", &written);
    EXPECT_EQ(static_cast<uint32>(written), c.used);
  }
}

// 2 * offset + 1 must neither wrap nor pass the range of random(); every
// move then stays within -offset .. +offset and goes both ways.
TEST(InkblotSettings, HugeOffsetsAreCappedAndStaySymmetric) {
  struct Case {
    int32 stored;
    uint32 used;
  };
  const uint32 cap = Inkblot::kMaxOffset;
  // INT32_MIN is the sharpest case: as unsigned it is 2147483648, and doubling that in 32 bits
  // wraps to 0, so 2 * offset + 1 would be 1 and no move could leave its place.
  for (const Case c : {Case{static_cast<int32>(cap), cap}, Case{static_cast<int32>(cap) + 1, cap},
                       Case{INT32_MAX, cap}, Case{INT32_MIN, cap}, Case{-1, cap}}) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("offset", c.stored);
    Inkblot b(&settings, 0);
    ASSERT_EQ(InkblotProbe::offset(b), c.used);
    srandom(3);
    int negative = 0, positive = 0;
    for (int k = 0; k < 200; ++k) {
      const int64 move = InkblotProbe::Move(b, 0);
      // The cast comes before the minus sign, because negating the unsigned value would wrap to a
      // large positive bound.
      ASSERT_GE(move, -static_cast<int64>(c.used));
      ASSERT_LE(move, static_cast<int64>(c.used));
      negative += move < 0;
      positive += move > 0;
    }
    // Even draws put about 100 of the 200 moves on either side of zero; 50 leaves room for chance
    // but catches a one-sided range.
    EXPECT_GT(negative, 50);
    EXPECT_GT(positive, 50);
  }
}

TEST(InkblotSettings, SmallOffsetsMoveByEveryStepInRange) {
  for (const int32 stored : {0, 1, 4, 9}) {
    SCOPED_TRACE(stored);
    BMessage settings;
    settings.AddInt32("offset", stored);
    Inkblot b(&settings, 0);
    srandom(5);
    // One slot per possible move: offset 4 gives nine slots, where a move to 96 lands in slot 0
    // and one to 104 in slot 8.
    std::vector<int> seen(2 * stored + 1, 0);
    for (int k = 0; k < 2000; ++k) {
      const int32 move = InkblotProbe::Move(b, 100);
      // These two bounds must be asserted before the count below, since a move out of range would
      // index outside the vector.
      ASSERT_GE(move, 100 - stored);
      ASSERT_LE(move, 100 + stored);
      ++seen[move - 100 + stored];
    }
    // The widest case has 19 slots for 2000 draws, about 105 hits each, so an empty slot means a
    // step that is never drawn.
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_GT(seen[k], 0) << k;
  }
}

TEST(InkblotSettings, FactoryMakesAnInkblot) {
  BMessage settings;
  // The record is empty, so the expected tick is the five second default.
  umbra::test::ExpectFactoryMakes<Inkblot>(settings, 3, 5000000);
}

TEST(InkblotSettings, PanelHasTitleAndCredits) {
  BMessage settings;
  Inkblot b(&settings, 0);
  umbra::test::ExpectPanel(b, "Inkblot \u2013 an Umbra hack", umbra::test::Credits::kNotEmpty);
}

}  // namespace
