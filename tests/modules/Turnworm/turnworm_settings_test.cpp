// What Turnworm reads from its settings record, what a run derives from it and
// writes back, and how a run starts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigPanel.h"
#include "Message.h"
#include "ModuleRun.h"
#include "Records.h"
#include "Stage.h"
#include "TurnwormProbe.h"

namespace {

using umbra::test::AddColor;
using umbra::test::Stage;
using umbra::test::TraceCapture;

// A record's fields, in order, as "name type value".
std::vector<std::string> Fields(const BMessage& record) {
  std::vector<std::string> out;
  const char* name = nullptr;
  type_code type = 0;
  // GetInfo hands out the fields by index and fails once the index runs past the last one, which
  // ends the loop. The record's own order is kept, so callers that compare the whole vector check
  // order and types as well as values.
  for (int32 i = 0; record.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
    std::ostringstream s;
    s << name << ' ';
    if (type == B_INT32_TYPE) {
      int32 v = 0;
      record.FindInt32(name, &v);
      s << "int32 " << v;
    } else if (type == B_DOUBLE_TYPE) {
      double v = 0;
      record.FindDouble(name, &v);
      // A stream prints doubles with six significant digits by default, so 0.005 comes out as
      // "0.005" and the expected strings can be written as plain decimals.
      s << "double " << v;
    } else if (type == B_BOOL_TYPE) {
      bool v = false;
      record.FindBool(name, &v);
      s << "bool " << (v ? "true" : "false");
    } else if (type == B_RGB_COLOR_TYPE) {
      const void* data = nullptr;
      ssize_t size = 0;
      record.FindData(name, B_RGB_COLOR_TYPE, &data, &size);
      s << "color";
      // The cast to int matters: a uint8 streams as a character, not a number. Printing as many
      // bytes as were found makes a colour of the wrong size show up as a different string.
      for (ssize_t k = 0; k < size; ++k) s << ' ' << int(static_cast<const uint8*>(data)[k]);
    } else {
      // An unexpected type is not an error here. It ends up as "name other", which then fails the
      // caller's comparison and names the field.
      s << "other";
    }
    out.push_back(s.str());
  }
  return out;
}

// Saves into a fresh record and reads one int32 back as text. A missing key is reported with
// EXPECT, because ASSERT cannot be used in a function that returns a value; the caller then gets
// "0".
std::string SavedInt(const Turnworm& t, const char* key) {
  BMessage saved;
  t.SaveState(&saved);
  int32 v = 0;
  EXPECT_EQ(saved.FindInt32(key, &v), B_OK) << key;
  return std::to_string(v);
}

// The trace is opened before the constructor runs, since the tick size is set there and not at the
// start of a run. The saved count is still 0 because no run has replaced it with a number of
// worms.
TEST(TurnwormSettings, DefaultsAreSavedInReverseReadingOrder) {
  BMessage empty;
  TraceCapture trace;
  Turnworm t(&empty, 0);
  EXPECT_EQ(t.TickSize(), 1000);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"tick 1000"});
  BMessage saved;
  EXPECT_EQ(t.SaveState(&saved), B_OK);
  EXPECT_EQ(Fields(saved), (std::vector<std::string>{
                               "eraseMode int32 -1",
                               "eraseSpeed int32 400",
                               "handedness double 0.5",
                               "cycle bool false",
                               "disorder double 0.005",
                               "delay int32 1000",
                               "ncolors int32 100",
                               "count int32 0",
                               "fill int32 75",
                               "foreground color 255 255 255 255",
                               "background color 0 0 0 255",
                           }));
}

// Count is left out so that the run derives it, while 300 colours are cut to 255; both results
// replace the settings in the saved record. The other values come back as given, down to the
// foreground's alpha of 4, and the two erase fields that were not supplied get their defaults.
TEST(TurnwormSettings, RunSavesTheDerivedCountAndColours) {
  BMessage settings;
  settings.AddInt32("fill", 40);
  settings.AddInt32("ncolors", 300);
  settings.AddInt32("delay", 5);
  settings.AddDouble("disorder", 0.25);
  settings.AddBool("cycle", true);
  settings.AddDouble("handedness", 0.75);
  AddColor(settings, "foreground", rgb_color{1, 2, 3, 4});
  AddColor(settings, "background", rgb_color{9, 8, 7, 255});
  Turnworm t(&settings, 0);
  umbra::test::RunFrames(t, 640, 480, 50);  // measures 639 wide: 19 worms
  BMessage saved;
  t.SaveState(&saved);
  EXPECT_EQ(Fields(saved), (std::vector<std::string>{
                               "eraseMode int32 -1",
                               "eraseSpeed int32 400",
                               "handedness double 0.75",
                               "cycle bool true",
                               "disorder double 0.25",
                               "delay int32 5",
                               "ncolors int32 255",
                               "count int32 19",
                               "fill int32 40",
                               "foreground color 1 2 3 4",
                               "background color 9 8 7 255",
                           }));
}

// A count of 0 asks for one worm per 32 pixels of measured width. The expected values are
// unsigned, like the counts they are compared with.
struct DerivedCase {
  int32 width;  // of the stage; the view measures one less
  int32 count, ncolors;
  uint32 worms, colors;
};

std::ostream& operator<<(std::ostream& os, const DerivedCase& c) {
  return os << "width " << c.width << " count " << c.count << " ncolors " << c.ncolors;
}

class TurnwormDerived : public ::testing::TestWithParam<DerivedCase> {};

// Each result is checked in the running state, in the saved record and against the worms
// themselves, whose colours must index the reduced map.
TEST_P(TurnwormDerived, CountAndColoursAreBroughtIntoRange) {
  const DerivedCase c = GetParam();
  BMessage settings;
  settings.AddInt32("count", c.count);
  settings.AddInt32("ncolors", c.ncolors);
  Turnworm t(&settings, 0);
  Stage stage(c.width, 40);
  t.StartSaver(&stage.view(), false);
  EXPECT_EQ(TurnwormProbe::count(t), c.worms);
  EXPECT_EQ(TurnwormProbe::ncolors(t), c.colors);
  EXPECT_EQ(SavedInt(t, "count"), std::to_string(c.worms));
  EXPECT_EQ(SavedInt(t, "ncolors"), std::to_string(c.colors));
  for (uint32 k = 0; k < c.worms; ++k) {
    const worm& w = TurnwormProbe::worms(t)[k];
    // The cast turns a negative colour into a huge number, so this one comparison checks both ends
    // of the range.
    ASSERT_LT(static_cast<uint32>(w.color), c.colors);
  }
  // A second run keeps what the first derived.
  t.StartSaver(&stage.view(), false);
  // By now the state holds the derived numbers and not the settings, for example 19 and 255 in
  // place of 0 and 300. Bringing those into range again must change nothing.
  EXPECT_EQ(TurnwormProbe::count(t), c.worms);
  EXPECT_EQ(TurnwormProbe::ncolors(t), c.colors);
}

// With count 0, a stage of 640 gives 639 / 32 = 19 worms, 65 gives 64 / 32 = 2, and 20 gives 19 /
// 32 = 0, which is raised to 1. Explicit counts stop at 1000 and colours at 255. Negative values
// land on the upper limit, as they would if read as unsigned, whereas 0 colours become 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnwormDerived,
    ::testing::Values(DerivedCase{640, 0, 100, 19, 100},
                      DerivedCase{64, 0, 100, 1, 100},  // 63 / 32
                      DerivedCase{65, 0, 100, 2, 100}, DerivedCase{20, 0, 100, 1, 100},
                      DerivedCase{640, 7, 100, 7, 100}, DerivedCase{640, 1000, 100, 1000, 100},
                      DerivedCase{640, 5000, 100, 1000, 100}, DerivedCase{640, -1, 100, 1000, 100},
                      DerivedCase{640, INT32_MIN, 100, 1000, 100},
                      DerivedCase{640, 0, 255, 19, 255}, DerivedCase{640, 0, 256, 19, 255},
                      DerivedCase{640, 0, 300, 19, 255}, DerivedCase{640, 0, -1, 19, 255},
                      DerivedCase{640, 0, INT32_MAX, 19, 255}, DerivedCase{640, 0, 1, 19, 1},
                      DerivedCase{640, 0, 0, 19, 1}));

// The map shrinks to a single entry holding the foreground. Cycling is switched on to show that a
// colour step taken modulo 1 still lands on entry 0.
TEST(TurnwormSettings, ZeroColoursDrawInTheForegroundColour) {
  BMessage settings;
  settings.AddInt32("ncolors", 0);
  settings.AddBool("cycle", true);
  const rgb_color fg{200, 100, 50, 255};
  AddColor(settings, "foreground", fg);
  Turnworm t(&settings, 0);
  Stage stage(100, 100);
  t.StartSaver(&stage.view(), false);
  ASSERT_EQ(TurnwormProbe::ncolors(t), 1u);
  EXPECT_EQ(TurnwormProbe::colorMap(t)[0], fg);
  for (int32 frame = 0; frame < 100; ++frame) t.Draw(&stage.view(), frame);
  const auto drawn = stage.PixelsNot(rgb_color{0, 0, 0, 255});
  // Without this check the loop below would pass on a view where nothing was drawn. Black is the
  // default background, so what remains are the worms' pixels.
  EXPECT_FALSE(drawn.empty());
  for (const auto& [x, y] : drawn) ASSERT_EQ(stage.pixel(x, y), fg) << x << "," << y;
}

TEST(TurnwormSettings, StartSaverSetsTheViewColours) {
  BMessage settings;
  AddColor(settings, "foreground", rgb_color{10, 20, 30, 255});
  AddColor(settings, "background", rgb_color{40, 50, 60, 255});
  Turnworm t(&settings, 0);
  Stage stage(64, 64);
  // Opened after the constructor, so that the tick line it produces stays out of the comparison.
  // The exact match also shows that starting a run draws nothing.
  TraceCapture trace;
  t.StartSaver(&stage.view(), false);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"low 40 50 60 255", "viewcolor 40 50 60 255",
                                                     "high 10 20 30 255"}));
}

// The foreground has the right type but only three bytes; the background has four bytes but the
// type int32. Size and type must therefore both fit before a colour is taken.
TEST(TurnwormSettings, MisshapenColoursFallBackToTheDefaults) {
  BMessage settings;
  const uint8 three[3] = {1, 2, 3};
  settings.AddData("foreground", B_RGB_COLOR_TYPE, three, 3);
  settings.AddInt32("background", 0x11223344);
  Turnworm t(&settings, 0);
  Stage stage(64, 64);
  TraceCapture trace;
  t.StartSaver(&stage.view(), false);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"low 0 0 0 255", "viewcolor 0 0 0 255",
                                                     "high 255 255 255 255"}));
}

// The worms are placed with draws in a fixed order, after the two draws of
// the uniform colour map; nothing is drawn and no cell is marked yet.
TEST(TurnwormSettings, WormsArePlacedInDrawOrder) {
  for (const bool cycle : {false, true}) {
    SCOPED_TRACE(cycle ? "cycle" : "no cycle");
    BMessage settings;
    settings.AddInt32("count", 6);
    settings.AddInt32("ncolors", 50);
    settings.AddBool("cycle", cycle);
    settings.AddDouble("handedness", 0.3);
    Turnworm t(&settings, 0);
    Stage stage(101, 61);  // a 100 x 60 grid
    srandom(99);
    {
      TraceCapture trace;
      t.StartSaver(&stage.view(), false);
      EXPECT_EQ(trace.Lines().size(), 3u);  // the three colours only
    }
    // The first draw after the start. Meeting it again at the end of the replay proves that the
    // start made exactly the draws listed, no more and no fewer.
    const long next = random();

    srandom(99);
    random();
    random();
    for (int32 k = 0; k < 6; ++k) {
      const worm& w = TurnwormProbe::worms(t)[k];
      EXPECT_EQ(w.x, random() % 100) << k;
      EXPECT_EQ(w.y, random() % 60) << k;
      int32 heading = static_cast<int32>(random() % 4);
      // The hand is stored as 4 added to the direction. At 0.3 the limit is about 644245094.1, so
      // draws up to 644245094 give a clockwise worm. This order holds for the start only: a stuck
      // worm draws its colour before its hand and direction.
      if (0.3 * 2147483647.0 > random()) heading += 4;
      EXPECT_EQ(w.heading, heading) << k;
      EXPECT_EQ(w.color, random() % 50) << k;
      // The extra draw happens only when cycling. The step is then 50, 51 or 52, which moves the
      // colour by 0, 1 or 2 entries modulo 50.
      EXPECT_EQ(w.colorStep, cycle ? static_cast<int32>(random() % 3) + 50 : 0) << k;
    }
    EXPECT_EQ(random(), next);
    for (int32 i = 0; i < 100 * 60; ++i) ASSERT_EQ(TurnwormProbe::occupied(t)[i], 0);
    EXPECT_EQ(TurnwormProbe::filledCells(t), 0);
    // A clear row equal to the grid height means that no wipe is under way.
    EXPECT_EQ(TurnwormProbe::clearRow(t), 60);
    // Steps of -1 are stored as size - 1, so that adding and taking the remainder never meets a
    // negative number: from column 0, going left gives (0 + 99) % 100 = 99.
    const int32 dx[4] = {0, 1, 0, 99};
    const int32 dy[4] = {59, 0, 1, 0};
    for (int32 d = 0; d < 4; ++d) {
      EXPECT_EQ(TurnwormProbe::dx(t)[d], dx[d]);
      EXPECT_EQ(TurnwormProbe::dy(t)[d], dy[d]);
    }
  }
}

// No seed is set, as the outcome should not hang on the draws. At 0.0 the limit is 0, which no
// draw falls below, so each heading stays under 4; at 1.0 each one gets the 4 added, and dividing
// by 4 recovers the hand.
TEST(TurnwormSettings, HandednessSetsEveryWormsFirstTurn) {
  for (const double handedness : {0.0, 1.0}) {
    BMessage settings;
    settings.AddInt32("count", 200);
    settings.AddDouble("handedness", handedness);
    Turnworm t(&settings, 0);
    Stage stage(64, 64);
    t.StartSaver(&stage.view(), false);
    for (int32 k = 0; k < 200; ++k) {
      const worm& w = TurnwormProbe::worms(t)[k];
      ASSERT_EQ(w.heading / 4, handedness > 0 ? 1 : 0) << k;
    }
  }
}

struct FillCase {
  int32 fill;
  double fraction;
};

std::ostream& operator<<(std::ostream& os, const FillCase& c) { return os << "fill " << c.fill; }

class TurnwormFill : public ::testing::TestWithParam<FillCase> {};

// Only the fraction used by the run is clamped. The saved record keeps the setting as it was
// given, so 1000 runs at 0.99 but is saved as 1000, unlike count and ncolors, whose derived values
// are saved.
TEST_P(TurnwormFill, FillFractionIsClamped) {
  const FillCase c = GetParam();
  BMessage settings;
  settings.AddInt32("fill", c.fill);
  Turnworm t(&settings, 0);
  Stage stage(32, 32);
  t.StartSaver(&stage.view(), false);
  EXPECT_DOUBLE_EQ(TurnwormProbe::fillFraction(t), c.fraction);
  EXPECT_EQ(SavedInt(t, "fill"), std::to_string(c.fill));
}

// Both ends are covered: 0 is raised to 0.01, while 100 and above are held at 0.99. Negative
// values also give 0.99, not the lower limit.
INSTANTIATE_TEST_SUITE_P(Values, TurnwormFill,
                         ::testing::Values(FillCase{0, 0.01}, FillCase{1, 0.01}, FillCase{2, 0.02},
                                           FillCase{50, 0.5}, FillCase{75, 0.75},
                                           FillCase{99, 0.99}, FillCase{100, 0.99},
                                           FillCase{1000, 0.99}, FillCase{-1, 0.99},
                                           FillCase{INT32_MIN, 0.99}, FillCase{INT32_MAX, 0.99}));

TEST(TurnwormSettings, PanelShowsTitleAndCredits) {
  BMessage empty;
  Turnworm t(&empty, 0);
  umbra::test::ExpectPanel(t, "Turnworm \u2013 an Umbra hack", umbra::test::Credits::kAnyText);
}

}  // namespace
