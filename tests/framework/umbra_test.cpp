// The module base class: typed settings with defaults, the base keys, the
// configuration panel's geometry, and the point and polyline helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Font.h"
#include "Message.h"
#include "Stage.h"
#include "StringView.h"
#include "TextView.h"
#include "Umbra.h"
#include "View.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;

// Umbra with its two fields in reach.
struct Base : Umbra {
  explicit Base(BMessage* settings) : Umbra(settings, 0) {}
  int32 mode() const { return eraseMode; }
  int32 speed() const { return eraseSpeed; }
};

int32 count_of(const BMessage& m, const char* name) {
  int32 count = 0;
  type_code type;
  // A failed lookup counts as 0, so a test can tell a missing field from one that holds several
  // values.
  return m.GetInfo(name, &type, &count) == B_OK ? count : 0;
}

TEST(UmbraConstruct, EmptyRecordGivesTheEraseDefaults) {
  BMessage empty;
  Base b(&empty);
  // These defaults apply whenever a key is missing; the tests below rely on 400 when they leave
  // out the speed.
  EXPECT_EQ(b.mode(), -1);
  EXPECT_EQ(b.speed(), 400);
}

TEST(UmbraConstruct, ReadsTheEraseKeys) {
  BMessage m;
  m.AddInt32("eraseMode", 3);
  m.AddInt32("eraseSpeed", 25);
  Base b(&m);
  EXPECT_EQ(b.mode(), 3);
  EXPECT_EQ(b.speed(), 25);
}

TEST(UmbraConstruct, SeedsRandomFromTheCalendarTime) {
  // Puts the generator into a known state first. If the constructor did not seed it, the draw
  // below would be the first one of seed 1 and should match no current time.
  srandom(1);
  const time_t before = time(nullptr);
  BMessage empty;
  Base b(&empty);
  // This must be the first draw after construction, since only the first draw of each candidate
  // seed is compared with it.
  const long first = random();
  const time_t after = time(nullptr);
  bool matched = false;
  // The clock may tick between the two readings, so each second from before to after is tried as
  // the seed.
  for (time_t t = before; t <= after && !matched; ++t) {
    srandom(static_cast<unsigned>(t));
    matched = random() == first;
  }
  EXPECT_TRUE(matched);
}

// A float "eraseSpeed" is not a 32-bit integer: the default applies, and
// SaveState's add under the float's name is refused (one type per name).
TEST(UmbraConstruct, EraseSpeedStoredAsFloatIsIgnored) {
  BMessage m;
  m.AddFloat("eraseSpeed", 50.0f);
  Base b(&m);
  EXPECT_EQ(b.speed(), 400);
  // SaveState reports B_OK even though one of its two values could not be stored; its status does
  // not tell the caller about a refused key.
  EXPECT_EQ(b.SaveState(&m), B_OK);
  EXPECT_FALSE(m.HasInt32("eraseSpeed"));
  float f = 0;
  EXPECT_EQ(m.FindFloat("eraseSpeed", &f), B_OK);
  EXPECT_EQ(f, 50.0f);
  EXPECT_EQ(count_of(m, "eraseSpeed"), 1);
  // Makes the same add directly to show the status that the refusal produces.
  EXPECT_EQ(m.AddInt32("eraseSpeed", 400), B_BAD_TYPE);
  int32 mode = 0;
  EXPECT_EQ(m.FindInt32("eraseMode", &mode), B_OK);
  // The refusal of one key does not stop the other: eraseMode is still written, with its default
  // of -1.
  EXPECT_EQ(mode, -1);
}

TEST(UmbraSaveState, WritesExactlyTheTwoBaseKeysOncePerKey) {
  BMessage in;
  in.AddInt32("eraseMode", 7);
  Base b(&in);
  BMessage out;
  EXPECT_EQ(b.SaveState(&out), B_OK);
  // The second save must replace the values of the first. If it appended instead, the counts below
  // would be 2.
  EXPECT_EQ(b.SaveState(&out), B_OK);
  EXPECT_EQ(out.CountNames(B_ANY_TYPE), 2);
  const char* name = nullptr;
  // Names are looked up by index, so this also fixes the order in which the keys are first
  // written: mode before speed.
  ASSERT_EQ(out.GetInfo(B_ANY_TYPE, 0, &name, nullptr), B_OK);
  EXPECT_STREQ(name, "eraseMode");
  ASSERT_EQ(out.GetInfo(B_ANY_TYPE, 1, &name, nullptr), B_OK);
  EXPECT_STREQ(name, "eraseSpeed");
  EXPECT_EQ(count_of(out, "eraseMode"), 1);
  EXPECT_EQ(count_of(out, "eraseSpeed"), 1);
  EXPECT_EQ(b.GetInt32(&out, "eraseMode", 0), 7);
  // The input record had no speed, so SaveState writes out the default as well and not only the
  // values it was given.
  EXPECT_EQ(b.GetInt32(&out, "eraseSpeed", 0), 400);
}

TEST(UmbraSupplyInfo, DeclaresRandomizableOverAnOldFalse) {
  BMessage empty;
  Base b(&empty);
  BMessage info;
  info.AddBool("randomizable", false);
  b.SupplyInfo(&info);
  // The fallback is false, so only a stored true can pass. The count after it shows that the old
  // value was replaced rather than joined by a second one.
  EXPECT_TRUE(b.GetBool(&info, "randomizable", false));
  EXPECT_EQ(count_of(info, "randomizable"), 1);
  BMessage fresh;
  b.SupplyInfo(&fresh);
  EXPECT_TRUE(b.GetBool(&fresh, "randomizable", false));
}

struct Settings : ::testing::Test {
  // Has to stay above base: members are initialised in the order of their declaration, and base is
  // built from this record's address. The getters and putters under test work on the record passed
  // to them, so the tests use records of their own.
  BMessage empty;
  Base base{&empty};
};

// Each getter finds only its own type; anything else gives the default.
TEST_F(Settings, GettersReadTheirTypeElseTheDefault) {
  BMessage m;
  m.AddInt32("i", 42);
  m.AddBool("b", true);
  m.AddFloat("f", 2.5f);
  m.AddDouble("d", 0.1);

  EXPECT_EQ(base.GetInt32(&m, "i", 7), 42);
  EXPECT_EQ(base.GetBool(&m, "b", false), true);
  EXPECT_EQ(base.GetFloat(&m, "f", 1.0f), 2.5f);
  // Exact comparison is intended: a value that had passed through a float would no longer equal
  // 0.1.
  EXPECT_EQ(base.GetDouble(&m, "d", 1.0), 0.1);

  // Missing.
  EXPECT_EQ(base.GetInt32(&m, "none", 7), 7);
  EXPECT_EQ(base.GetBool(&m, "none", true), true);
  EXPECT_EQ(base.GetFloat(&m, "none", 1.5f), 1.5f);
  EXPECT_EQ(base.GetDouble(&m, "none", -2.0), -2.0);

  // Stored under another type.
  EXPECT_EQ(base.GetInt32(&m, "f", 7), 7);
  // The stored 42 is not converted to true. Each fallback in this group differs from what a
  // conversion would give, so a lenient getter would be noticed.
  EXPECT_EQ(base.GetBool(&m, "i", false), false);
  EXPECT_EQ(base.GetFloat(&m, "d", 1.5f), 1.5f);
  EXPECT_EQ(base.GetDouble(&m, "f", -2.0), -2.0);
  EXPECT_EQ(base.GetInt32(&m, "b", 7), 7);
}

TEST_F(Settings, OnlyTheFirstValueOfAFieldIsRead) {
  BMessage m;
  m.AddInt32("n", 1);
  m.AddInt32("n", 2);
  EXPECT_EQ(base.GetInt32(&m, "n", 0), 1);
  // Replaces the value at index 0 only. Index 1 is read back directly, because GetInt32 cannot see
  // it.
  base.PutInt32(&m, "n", 10);
  int32 second = 0;
  m.FindInt32("n", 1, &second);
  EXPECT_EQ(base.GetInt32(&m, "n", 0), 10);
  EXPECT_EQ(second, 2);
}

TEST_F(Settings, ColourNeedsExactlyFourBytesOfTheColourType) {
  const rgb_color fallback{9, 8, 7, 6};
  // Five bytes, so that the longest case can read its full size from the array; the shorter cases
  // use the front of it.
  const uint8 bytes[5] = {10, 20, 30, 40, 50};
  struct Case {
    const char* what;
    type_code type;
    ssize_t size;
    bool found;
  } cases[] = {
      {"four bytes", B_RGB_COLOR_TYPE, 4, true},
      {"three bytes", B_RGB_COLOR_TYPE, 3, false},
      {"five bytes", B_RGB_COLOR_TYPE, 5, false},
      {"raw type", B_RAW_TYPE, 4, false},
      {"int32 type", B_INT32_TYPE, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BMessage m;
    ASSERT_EQ(m.AddData("c", c.type, bytes, c.size, true, 1), B_OK);
    // The starting colour equals neither the fallback nor the stored bytes, so a getter that left
    // the output alone would fail in each case.
    rgb_color out{1, 1, 1, 1};
    base.GetRGBColor(&m, "c", fallback, &out);
    EXPECT_EQ(out, c.found ? (rgb_color{10, 20, 30, 40}) : fallback);
  }
  BMessage none;
  rgb_color out{1, 1, 1, 1};
  base.GetRGBColor(&none, "c", fallback, &out);
  EXPECT_EQ(out, fallback);
}

TEST_F(Settings, PuttersAddThenReplaceIndexZero) {
  BMessage m;
  base.PutInt32(&m, "i", 1);
  base.PutInt32(&m, "i", -5);
  base.PutBool(&m, "b", true);
  base.PutBool(&m, "b", false);
  base.PutFloat(&m, "f", 1.0f);
  base.PutFloat(&m, "f", 0.3f);
  base.PutDouble(&m, "d", 1.0);
  base.PutDouble(&m, "d", 1.0 / 3.0);
  const rgb_color first{1, 2, 3, 4}, second{200, 100, 50, 25};
  base.PutRGBColor(&m, "c", &first);
  base.PutRGBColor(&m, "c", &second);

  // Each name was written twice with different values. A count of 1 shows the second put did not
  // append, and the reads below show that it did take effect.
  for (const char* name : {"i", "b", "f", "d", "c"}) EXPECT_EQ(count_of(m, name), 1) << name;
  EXPECT_EQ(m.CountNames(B_ANY_TYPE), 5);
  EXPECT_EQ(base.GetInt32(&m, "i", 0), -5);
  EXPECT_EQ(base.GetBool(&m, "b", true), false);
  EXPECT_EQ(base.GetFloat(&m, "f", 0), 0.3f);
  EXPECT_EQ(base.GetDouble(&m, "d", 0), 1.0 / 3.0);
  rgb_color c{};
  base.GetRGBColor(&m, "c", rgb_color{}, &c);
  EXPECT_EQ(c, second);
}

TEST_F(Settings, ColourIsFourRawBytesOfTheColourTypeInAFixedSizeField) {
  BMessage m;
  const rgb_color c{11, 22, 33, 44};
  base.PutRGBColor(&m, "color", &c);
  const void* data = nullptr;
  ssize_t size = 0;
  // Looks the field up by its literal four-character code instead of the constant, which pins the
  // stored type itself.
  ASSERT_EQ(m.FindData("color", umbra_type_code('R', 'G', 'B', 'C'), &data, &size), B_OK);
  ASSERT_EQ(size, 4);
  const uint8* bytes = static_cast<const uint8*>(data);
  // The bytes lie in the order red, green, blue, alpha. Saved records depend on this layout, so
  // reordering the colour's members would change the meaning of old settings.
  EXPECT_EQ(bytes[0], 11);
  EXPECT_EQ(bytes[1], 22);
  EXPECT_EQ(bytes[2], 33);
  EXPECT_EQ(bytes[3], 44);
  // Fixed size: an item of another length is refused.
  const uint8 five[5] = {};
  // The field was created by PutRGBColor, so this refusal shows that the putter asks for a
  // fixed-size field.
  EXPECT_EQ(m.AddData("color", B_RGB_COLOR_TYPE, five, 5), B_BAD_VALUE);
}

TEST_F(Settings, ValuesReadBackUnchanged) {
  BMessage m;
  for (double d : {0.1, -0.0, 1e-300, 123456789.123456789, 2.0 / 3.0}) {
    base.PutDouble(&m, "d", d);
    const double back = base.GetDouble(&m, "d", 99);
    // Compares the bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign. The
    // fallback 99 is not among the values, so a failed read shows up too.
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << d;
  }
  // From the second round on the field exists, so the extremes go through the replacing path as
  // well as the adding one.
  for (int32 i : {INT32_MIN, -1, 0, INT32_MAX}) {
    base.PutInt32(&m, "i", i);
    EXPECT_EQ(base.GetInt32(&m, "i", 5), i);
  }
  // This value is below the smallest normal float, so it would come back as 0 if subnormals were
  // flushed on the way.
  base.PutFloat(&m, "f", 1e-38f);
  EXPECT_EQ(base.GetFloat(&m, "f", 0), 1e-38f);
}

// A field of that name but another type is not replaced, and the add
// under its name is refused: the record keeps what it had.
TEST_F(Settings, PutUnderANameOfAnotherTypeLeavesTheRecordAlone) {
  BMessage m;
  m.AddBool("delay", true);
  base.PutInt32(&m, "delay", 10);
  // The put returns nothing that reveals the refusal; only reading back shows it. The int32 read
  // falls through to -3 because the field still holds a bool.
  EXPECT_EQ(base.GetInt32(&m, "delay", -3), -3);
  EXPECT_EQ(base.GetBool(&m, "delay", false), true);
  EXPECT_EQ(m.CountNames(B_ANY_TYPE), 1);
}

TEST_F(Settings, NoRecordReadsAsEmptyAndTakesNoWrites) {
  EXPECT_EQ(base.GetInt32(nullptr, "x", 3), 3);
  EXPECT_EQ(base.GetDouble(nullptr, "x", 0.5), 0.5);
  rgb_color c{};
  base.GetRGBColor(nullptr, "x", rgb_color{1, 2, 3, 4}, &c);
  EXPECT_EQ(c, (rgb_color{1, 2, 3, 4}));
  // A null record is accepted and the call simply does nothing; the test passes by getting beyond
  // these lines.
  base.PutInt32(nullptr, "x", 1);
  base.PutRGBColor(nullptr, "x", &c);
  base.SupplyInfo(nullptr);
  // Having nowhere to save is not treated as an error.
  EXPECT_EQ(base.SaveState(nullptr), B_OK);
}

// The panel is (0, 0, 300, 200); the helpers' geometry is measured against
// the platform's own font metrics.
struct Panel : ::testing::Test {
  BMessage empty;
  // Built from the record above, so the two members must keep their order.
  Base base{&empty};
  BView panel{BRect(0, 0, 300, 200), "panel", 0, 0};
  font_height bold{};
  font_height plain{};
  void SetUp() override {
    be_bold_font->GetHeight(&bold);
    be_plain_font->GetHeight(&plain);
    // An unusual colour, so that the info text can be shown to take its background from the panel
    // and not from a default.
    panel.SetViewColor(rgb_color{12, 34, 56, 255});
  }
  // The height of one line of plain text including the leading, the unit in which the info tests
  // measure text.
  float PlainLine() const { return plain.ascent + plain.descent + plain.leading; }
};

TEST_F(Panel, TitleIsABoldLineShrunkToItsFont) {
  const float next = base.AddTitle(&panel, "Melt \xE2\x80\x93 an Umbra hack");
  ASSERT_EQ(panel.CountChildren(), 1);
  auto* title = dynamic_cast<BStringView*>(panel.ChildAt(0));
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->Name(), "Title");
  EXPECT_STREQ(title->Text(), "Melt \xE2\x80\x93 an Umbra hack");
  EXPECT_EQ(title->ResizingMode(), 0x1212u);
  EXPECT_EQ(title->Flags(), 0x20000000u);
  BFont font;
  title->GetFont(&font);
  EXPECT_EQ(font, *be_bold_font);
  const BRect frame = title->Frame();
  EXPECT_FLOAT_EQ(frame.left, 4);
  EXPECT_FLOAT_EQ(frame.top, 4);
  // A margin of 4 on either side of the 300-wide panel leaves the 292 units to which the info text
  // is wrapped as well.
  EXPECT_FLOAT_EQ(frame.right, 296);
  EXPECT_FLOAT_EQ(frame.Height(), bold.ascent + bold.descent);
  // The leading is left out of the frame but counted in the returned position. With ascent 10,
  // descent 3 and leading 2, the frame runs from 4 to 17 and the next item starts at 23.
  EXPECT_FLOAT_EQ(next, bold.ascent + bold.descent + bold.leading + 8);
}

TEST_F(Panel, InfoIsAReadOnlyTextAsHighAsAllItsLines) {
  const char* credits =
      "Whatever is on the screen starts to slide: small blocks of it are copied one pixel "
      "aside, over and over, until the picture drips, drifts or crumbles.\n\nWritten by the "
      "Umbra developers.";
  const float top = base.AddTitle(&panel, "Title");
  const float result = base.AddInfo(&panel, top, credits, nullptr);
  ASSERT_EQ(panel.CountChildren(), 2);
  auto* info = dynamic_cast<BTextView*>(panel.ChildAt(1));
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->Name(), "Info");
  EXPECT_STREQ(info->Text(), credits);
  // One byte more than the text itself; the empty text further down accordingly gets a limit of 1.
  EXPECT_EQ(info->MaxBytes(), static_cast<int32>(std::strlen(credits) + 1));
  EXPECT_FALSE(info->IsEditable());
  EXPECT_TRUE(info->IsStylable());
  EXPECT_EQ(info->ResizingMode(), 0x1212u);
  EXPECT_EQ(info->Flags(), 0x20000000u);
  EXPECT_EQ(info->ViewColor(), (rgb_color{12, 34, 56, 255}));

  // Wrapped to 292 units: the paragraph takes several lines, then the
  // empty line and the signature.
  const int32 lines = info->CountLines();
  // The line count depends on the platform's font, so only a lower bound is fixed here, and the
  // expected heights are computed from the actual count.
  EXPECT_GE(lines, 5);
  const float h = lines * PlainLine();
  EXPECT_FLOAT_EQ(info->TextHeight(0, lines - 1), h);
  // The text rectangle starts at the view's own origin and has the size of the frame, so there is
  // no inner margin and no line is cut off.
  EXPECT_EQ(info->TextRect(), BRect(0, 0, 292, h));
  const BRect frame = info->Frame();
  EXPECT_FLOAT_EQ(frame.left, 4);
  EXPECT_FLOAT_EQ(frame.top, top);
  EXPECT_FLOAT_EQ(frame.Width(), 292);
  EXPECT_FLOAT_EQ(frame.Height(), h);
  EXPECT_FLOAT_EQ(result, h + 8);
}

TEST_F(Panel, EmptyInfoIsOneEmptyLine) {
  const float result = base.AddInfo(&panel, 30, "", nullptr);
  auto* info = dynamic_cast<BTextView*>(panel.ChildAt(0));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->MaxBytes(), 1);
  EXPECT_STREQ(info->Text(), "");
  // The result is made of the text height plus 8 alone; the top of 30 passed in is not part of it.
  EXPECT_FLOAT_EQ(result, PlainLine() + 8);
  EXPECT_FLOAT_EQ(info->Frame().Height(), PlainLine());
}

// Points and polylines. The stage is black with a white high colour.
struct Drawing : ::testing::Test {
  BMessage empty;
  // Takes the address of the record above, which must therefore be declared first.
  Base base{&empty};
  Stage stage{64, 48};
  const rgb_color black{0, 0, 0, 255};
  const rgb_color red{255, 0, 0, 255};

  std::vector<BPoint> Points(uint32 count) {
    std::vector<BPoint> points;
    // Fills the 64-wide stage row by row, so up to 3072 points are all distinct and lie inside it.
    // That is why the tests can expect exactly as many red pixels as points.
    for (uint32 i = 0; i < count; ++i) points.emplace_back(i % 64, i / 64);
    return points;
  }
  static int64 Count(const std::vector<std::string>& lines, const char* prefix) {
    int64 n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(Drawing, UpTo255PointsGoAsOneLineArray) {
  for (uint32 count : {0u, 1u, 255u}) {
    SCOPED_TRACE(count);
    // The stage is shared by the rounds of the loop and has to be cleared, or the pixels of the
    // previous count would be added to this one.
    stage.canvas().Fill(umbra::pack_opaque(black));
    stage->SetHighColor(red);
    std::vector<BPoint> points = Points(count);
    TraceCapture trace;
    base.XDrawPoints(&stage.view(), points.data(), count);
    const std::vector<std::string> lines = trace.Lines();
    // The two extra lines are the begin and end calls, which are made even for zero points.
    ASSERT_EQ(lines.size(), count + 2);
    EXPECT_EQ(lines.front(), "beginlines " + std::to_string(count));
    EXPECT_EQ(lines.back(), "endlines");
    for (uint32 i = 0; i < count; ++i) {
      const std::string x = std::to_string(i % 64), y = std::to_string(i / 64);
      // Each entry of the array carries its own colour, and it has to be the view's high colour at
      // the time of the call. A point is a line that ends where it starts.
      EXPECT_EQ(lines[i + 1], "addline " + x + " " + y + " " + x + " " + y + " 255 0 0 255");
    }
    EXPECT_EQ(stage.CountPixels(red), count);
    EXPECT_EQ(stage->HighColor(), red);
  }
}

TEST_F(Drawing, From256PointsEachIsItsOwnLine) {
  for (uint32 count : {256u, 1000u}) {
    SCOPED_TRACE(count);
    stage.canvas().Fill(umbra::pack_opaque(black));
    stage->SetHighColor(red);
    std::vector<BPoint> points = Points(count);
    TraceCapture trace;
    base.XDrawPoints(&stage.view(), points.data(), count);
    const std::vector<std::string> lines = trace.Lines();
    // No begin or end line here: above 255 points the array is not used at all, not even for the
    // first 255.
    ASSERT_EQ(lines.size(), count);
    EXPECT_EQ(Count(lines, "line "), count);
    EXPECT_EQ(lines[0], "line 0 0 0 0 high");
    // Point 255 is at column 255 % 64 = 63 and row 255 / 64 = 3.
    EXPECT_EQ(lines[255], "line 63 3 63 3 high");
    EXPECT_EQ(stage.CountPixels(red), count);
    EXPECT_EQ(stage->HighColor(), red);
  }
}

// Both ways give the same pixels; fractions reach the view as they are and
// name the pixel floor(v + 0.5).
TEST_F(Drawing, FractionalPointsArePassedAsTheyAre) {
  std::vector<BPoint> few = {BPoint(10.25f, 5.75f), BPoint(3.5f, 2.49f)};
  stage->SetHighColor(red);
  TraceCapture trace;
  base.XDrawPoints(&stage.view(), few.data(), 2);
  EXPECT_EQ(trace.Lines()[1], "addline 10.25 5.75 10.25 5.75 255 0 0 255");
  // 10.25 + 0.5 rounds down to 10 and 5.75 + 0.5 to 6. The second point tests the edge: 3.5 goes
  // up to 4, while 2.49 stays at 2.
  EXPECT_EQ(stage.pixel(10, 6), red);
  EXPECT_EQ(stage.pixel(4, 2), red);
  EXPECT_EQ(stage.CountPixels(red), 2);

  // 300 copies of one point force the line-by-line way and still add just one pixel, which makes
  // the total of 3 below.
  std::vector<BPoint> many(300, BPoint(20.4f, 30.6f));
  base.XDrawPoints(&stage.view(), many.data(), 300);
  // The capture is still the one from the first call, which left four lines (begin, two points,
  // end), so index 4 is the first line of the second call. The digits are those of the nearest
  // floats to 20.4 and 30.6.
  EXPECT_EQ(trace.Lines()[4], "line 20.3999996 30.6000004 20.3999996 30.6000004 high");
  EXPECT_EQ(stage.pixel(20, 31), red);
  EXPECT_EQ(stage.CountPixels(red), 3);
}

TEST_F(Drawing, PolylineIsOpen) {
  stage->SetHighColor(red);
  // The corner points form a right angle, so a closing edge would be a diagonal well away from
  // both segments. The pixel (19, 15) checked at the end lies exactly on it: 14 of 35 across and
  // 10 of 25 down.
  BPoint points[3] = {BPoint(5, 5), BPoint(40, 5), BPoint(40, 30)};
  TraceCapture trace;
  base.XDrawLines(&stage.view(), points, 3);
  const std::vector<std::string> lines = trace.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "strokepolygon 3 0 5 5 40 5 40 30 high");
  // Two segments: 36 + 26 pixels sharing the corner.
  EXPECT_EQ(stage.CountPixels(red), 36 + 25);
  // One pixel from the middle of each segment, to show that both are drawn and not only their end
  // points.
  EXPECT_EQ(stage.pixel(22, 5), red);
  EXPECT_EQ(stage.pixel(40, 18), red);
  // The closing edge from (40, 30) back to (5, 5) is not drawn.
  EXPECT_EQ(stage.pixel(19, 15), black);
}

}  // namespace
