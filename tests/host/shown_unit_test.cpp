// The one rule of the editor and the gallery for the unit a value is shown
// in: a time in µs as ms or s, converted back to the stored µs exactly.
#include <gtest/gtest.h>

#include "settings/ShownUnit.h"

namespace umbra::test {
namespace {

KeyDescription time_key(double min, double max) {
  KeyDescription key;
  key.name = "delay";
  key.type = "int32";
  key.unit = "µs";
  key.min = min;
  key.max = max;
  return key;
}

TEST(ShownUnit, ATimeInMicrosecondsShowsInTheUnitItsDefaultReadsBestIn) {
  const struct {
    double def, max;
    const char* unit;
  } cases[] = {
      {200000, 10000000, "ms"},  // 200 ms
      {400, 100000, "ms"},       // 0.4 ms
      {1000000, 10000000, "s"},  // 1 s
      {2500000, 60000000, "s"},
      {0, 100000, "ms"},  // nothing said by the default: by the largest value
      {0, 10000000, "s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.def);
    EXPECT_EQ(shown_unit(time_key(0, c.max), c.def).unit, c.unit);
  }
  KeyDescription seconds = time_key(0, 3600);
  seconds.unit = "s";
  EXPECT_EQ(shown_unit(seconds, 5).unit, "s");
  EXPECT_EQ(shown_unit(seconds, 5).scale, 1);
  KeyDescription colours = time_key(1, 65536);
  colours.unit = "colours";
  EXPECT_EQ(shown_unit(colours, 100).unit, "colours");
  EXPECT_EQ(shown_range_text(time_key(0, 10000000), shown_unit(time_key(0, 10000000), 200000)), "0 to 10000");
  EXPECT_EQ(shown_range_text(time_key(0, 10000000), shown_unit(time_key(0, 10000000), 2000000)), "0 to 10");
}

TEST(ShownUnit, ShownTimesConvertToTheStoredMicrosecondsExactly) {
  const ShownUnit ms = shown_unit(time_key(0, 10000000), 200000);
  const ShownUnit s = shown_unit(time_key(0, 10000000), 2000000);
  const struct {
    const ShownUnit& unit;
    const char* text;
    double stored;
    const char* shown;  // empty: refused
  } cases[] = {
      {ms, "200", 200000, "200"},
      {ms, "0.4", 400, "0.4"},
      {ms, "0.001", 1, "0.001"},
      {ms, "0.1", 100, "0.1"},  // no binary fraction in between
      {ms, "12.50", 12500, "12.5"},
      {ms, ".5", 500, "0.5"},
      {ms, " 7 ", 7000, "7"},
      {ms, "-3", -3000, "-3"},
      {ms, "0.0005", 0, ""},  // half a µs is no whole value
      {ms, "0.0010", 1, "0.001"},
      {ms, "abc", 0, ""},
      {ms, "", 0, ""},
      {ms, ".", 0, ""},
      {ms, "1e3", 0, ""},
      {ms, "1.2.3", 0, ""},
      {s, "0.000001", 1, "0.000001"},
      {s, "1.5", 1500000, "1.5"},
      {s, "10", 10000000, "10"},
      {s, "0.0000001", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double stored = 0;
    const bool ok = stored_value(c.unit, c.text, &stored);
    EXPECT_EQ(ok, c.shown[0] != '\0');
    if (!ok) continue;
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(shown_value(c.unit, stored), c.shown);
  }
  // Every whole µs of a range reads back as itself.
  for (double v = 0; v <= 3000; v += 1) {
    double back = -1;
    ASSERT_TRUE(stored_value(ms, shown_value(ms, v), &back)) << v;
    ASSERT_EQ(back, v);
    ASSERT_TRUE(stored_value(s, shown_value(s, v * 997), &back)) << v;
    ASSERT_EQ(back, v * 997);
  }
}

}  // namespace
}  // namespace umbra::test
