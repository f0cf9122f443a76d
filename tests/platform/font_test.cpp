// Fonts measured from the DejaVu faces, and the panel's text views that lay
// text out with them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Font.h"
#include "StringView.h"
#include "TextView.h"

namespace {

// The tests measure strings and heights through BFont, then give text views widths derived from
// those measurements, so the expected breaks follow the font in use and not fixed pixel numbers.
// Half a pixel is often added to such a width so that rounding cannot move a break. The fixture
// builds a view through Insert and cuts its text into lines from neighbouring line offsets, which
// are byte offsets. Tests of real metrics stop at once when the faces are missing, while the
// estimated metrics are checked in a child process.
bool font_files_present() {
  return access("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", R_OK) == 0 &&
         access("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", R_OK) == 0;
}

font_height height_of(const BFont& font) {
  font_height h{};
  font.GetHeight(&h);
  return h;
}

TEST(Font, SystemFontsAreDejaVuAtTwelvePoints) {
  ASSERT_TRUE(font_files_present()) << "fonts-dejavu-core is not installed";
  EXPECT_TRUE(umbra::fonts_available());
  EXPECT_EQ(be_plain_font->Size(), 12.0f);
  EXPECT_EQ(be_bold_font->Size(), 12.0f);
  EXPECT_FALSE(be_plain_font->IsBold());
  EXPECT_TRUE(be_bold_font->IsBold());
  EXPECT_NE(std::strstr(umbra::font_file(B_BOLD_FACE), "DejaVuSans-Bold.ttf"), nullptr);
  EXPECT_NE(std::strstr(umbra::font_file(B_REGULAR_FACE), "DejaVuSans.ttf"), nullptr);
  EXPECT_EQ(access(umbra::font_file(B_REGULAR_FACE), R_OK), 0);
  // A default BFont equals the plain system font, which later tests rely on when they use BFont()
  // as a 12 point baseline.
  EXPECT_EQ(*be_plain_font, BFont());
}

// DejaVu Sans: 2048 units per em, ascender 1901, descender 483, no line
// gap. At 12 pixels per em those are 11.14 and 2.83 pixels.
TEST(Font, HeightComesFromTheFaceAtSeventyTwoDpi) {
  ASSERT_TRUE(umbra::fonts_available());
  for (const BFont* font : {be_plain_font, be_bold_font}) {
    const font_height h = height_of(*font);
    // The tolerance is tight enough to tell the face from the size-based estimate: 1901 * 12 /
    // 2048 is about 11.139, while 0.93 * 12 is 11.16.
    EXPECT_NEAR(h.ascent, 1901.0 * 12 / 2048, 0.01);
    EXPECT_NEAR(h.descent, 483.0 * 12 / 2048, 0.01);
    EXPECT_GE(h.leading, 0.0f);
    EXPECT_LT(h.leading, 1.0f);
    EXPECT_GT(h.ascent + h.descent, 0.0f);
  }
  BFont big;
  big.SetSize(24);
  // Exact doubling means heights are not rounded to whole pixels. Rounding up would give 12 at
  // size 12 but 23 at size 24.
  EXPECT_FLOAT_EQ(height_of(big).ascent, 2 * height_of(BFont()).ascent);
}

TEST(Font, WidthIsTheSumOfRealGlyphAdvances) {
  ASSERT_TRUE(umbra::fonts_available());
  const BFont& f = *be_plain_font;
  EXPECT_EQ(f.StringWidth(""), 0.0f);
  EXPECT_EQ(f.StringWidth(nullptr), 0.0f);
  EXPECT_GT(f.StringWidth("a"), 0.0f);
  // This equality leaves no room for kerning between letters or for rounding the total.
  EXPECT_FLOAT_EQ(f.StringWidth("Melt"),
                  f.StringWidth("M") + f.StringWidth("e") + f.StringWidth("l") + f.StringWidth("t"));
  // A proportional face: narrow letters are narrower.
  EXPECT_LT(f.StringWidth("iiii"), f.StringWidth("MMMM"));
  // A space advances; a line of them is not empty.
  EXPECT_GT(f.StringWidth("  "), 0.0f);
  // The second argument counts bytes, and 0 means measure nothing, not measure up to the
  // terminator.
  EXPECT_FLOAT_EQ(f.StringWidth("abc", 2), f.StringWidth("ab"));
  EXPECT_EQ(f.StringWidth("abc", 0), 0.0f);
  BFont big;
  big.SetSize(24);
  EXPECT_FLOAT_EQ(big.StringWidth("Umbra"), 2 * f.StringWidth("Umbra"));
}

TEST(Font, BoldIsWiderThanPlain) {
  ASSERT_TRUE(umbra::fonts_available());
  const char* title = "Melt \xE2\x80\x93 an Umbra hack";
  EXPECT_GT(be_bold_font->StringWidth(title), be_plain_font->StringWidth(title));
}

TEST(Font, Utf8IsMeasuredByCharacterAndBadBytesByReplacement) {
  ASSERT_TRUE(umbra::fonts_available());
  const BFont& f = *be_plain_font;
  const float dash = f.StringWidth("\xE2\x80\x93");
  const float replacement = f.StringWidth("\xEF\xBF\xBD");
  EXPECT_GT(dash, 0.0f);
  // The literal is split because "b" is a hex digit and would otherwise be taken into the \x93
  // escape.
  EXPECT_FLOAT_EQ(f.StringWidth("a\xE2\x80\x93" "b"), f.StringWidth("a") + dash + f.StringWidth("b"));
  // A stray continuation byte, a lead byte without its continuation, an
  // overlong form, and a sequence cut by the length: each bad byte counts
  // as one replacement character, and nothing past the length is read.
  EXPECT_FLOAT_EQ(f.StringWidth("\x80"), replacement);
  // The lead byte is replaced alone and decoding resumes at the next byte, so the "a" is still
  // measured as itself.
  EXPECT_FLOAT_EQ(f.StringWidth("\xE2" "a"), replacement + f.StringWidth("a"));
  EXPECT_FLOAT_EQ(f.StringWidth("\xC0\xAF"), 2 * replacement);
  // Three bytes cover "a", E2 and 80. The two bytes of the cut dash count separately, which gives
  // two replacements.
  EXPECT_FLOAT_EQ(f.StringWidth("a\xE2\x80\x93", 3), f.StringWidth("a") + 2 * replacement);
}

TEST(Font, CopyFromTakesOnlyTheMaskedProperties) {
  // Both size and face differ from the defaults, so a copy that ignores its mask shows up in the
  // property that should have stayed.
  BFont big;
  big.SetSize(30);
  big.SetFace(B_BOLD_FACE);

  BFont a;
  a.CopyFrom(big, B_FONT_SIZE);
  EXPECT_EQ(a.Size(), 30.0f);
  EXPECT_FALSE(a.IsBold());

  BFont b;
  b.CopyFrom(big, B_FONT_FACE);
  EXPECT_EQ(b.Size(), 12.0f);
  EXPECT_TRUE(b.IsBold());

  BFont c;
  c.CopyFrom(big, B_FONT_ALL);
  EXPECT_EQ(c, big);
}

// Without the font files the metrics are estimated from the size, and
// nothing fails. Run in a fresh process: the faces are loaded only once.
TEST(FontDeathTest, MissingFontFilesGiveEstimatedMetrics) {
  // The threadsafe style starts the test program again for the child. A plain fork would inherit
  // faces loaded by earlier tests, and the directory set below would have no effect.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The checks are folded into the exit code because expectations that fail in the child are not
  // reported by the parent. At size 12 the estimates are 11.16 up, 2.88 down and 7.2 for each
  // plain character, so "abcd" is 28.8 wide.
  EXPECT_EXIT(
      {
        setenv("UMBRA_FONT_DIR", "/nonexistent/umbra-fonts", 1);
        font_height h{};
        be_plain_font->GetHeight(&h);
        const float plain = be_plain_font->StringWidth("abcd");
        const float bold = be_bold_font->StringWidth("abcd");
        const bool ok = !umbra::fonts_available() && std::fabs(h.ascent - 0.93f * 12) < 1e-4f &&
                        std::fabs(h.descent - 0.24f * 12) < 1e-4f && h.leading == 0 &&
                        std::fabs(plain - 4 * 0.6f * 12) < 1e-3f && bold > plain &&
                        be_plain_font->StringWidth("\xE2\x80\x93") > 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StringView, KeepsItsTextAndFrame) {
  BStringView view(BRect(4, 4, 296, 196), "Title", "Hello", 0x1212, 0x20000000);
  EXPECT_STREQ(view.Text(), "Hello");
  EXPECT_STREQ(view.Name(), "Title");
  EXPECT_EQ(view.Frame(), BRect(4, 4, 296, 196));
  EXPECT_EQ(view.ResizingMode(), 0x1212u);
  EXPECT_EQ(view.Flags(), 0x20000000u);
  // Null text is stored as an empty string, so Text() can be read as a C string afterwards; the
  // constructor treats null the same way.
  view.SetText(nullptr);
  EXPECT_STREQ(view.Text(), "");
  BStringView empty(BRect(0, 0, 10, 10), "x", nullptr);
  EXPECT_STREQ(empty.Text(), "");
}

// A text view of the given text width showing text.
struct TextFixture : ::testing::Test {
  std::unique_ptr<BTextView> Make(float width, const char* text) {
    auto view = std::make_unique<BTextView>(BRect(0, 0, width, 100), "t", BRect(0, 0, width, 100));
    view->Insert(text);
    return view;
  }
  // Line `i` of the view's text as laid out.
  static std::string Line(const BTextView& v, int32 i) {
    // For the last line, i + 1 is past the end and OffsetAtLine gives the text length, so no
    // special case is needed. The result keeps the blank or newline that ends the line.
    const int32 start = v.OffsetAtLine(i);
    const int32 end = v.OffsetAtLine(i + 1);
    return std::string(v.Text() + start, v.Text() + end);
  }
  // Blanks at the end of a line may hang past the text width, so they are removed before a line is
  // checked for fit.
  static std::string WithoutTrailingBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
  }
  // Measures in the plain font, so it matches a view's layout only until SetFont gives the view
  // another one.
  static float Width(const std::string& s) { return be_plain_font->StringWidth(s.c_str()); }
};

TEST_F(TextFixture, EmptyTextIsOneEmptyLine) {
  auto v = Make(100, "");
  EXPECT_EQ(v->CountLines(), 1);
  EXPECT_EQ(v->OffsetAtLine(0), 0);
  const font_height h = height_of(*be_plain_font);
  EXPECT_FLOAT_EQ(v->LineHeight(), h.ascent + h.descent + h.leading);
  // TextHeight includes both its first and last line, so 0 to 0 is one full line even without
  // text.
  EXPECT_FLOAT_EQ(v->TextHeight(0, 0), v->LineHeight());
  EXPECT_FLOAT_EQ(v->TextHeight(0, 1000), v->LineHeight());
}

TEST_F(TextFixture, BreaksBeforeTheWordThatDoesNotFit) {
  const float width = Width("aaa bbb") + 0.5f;
  ASSERT_LT(width, Width("aaa bbb c"));
  auto v = Make(width, "aaa bbb ccc");
  ASSERT_EQ(v->CountLines(), 2);
  // The space at the break stays on the line before it, so the next line starts with its word.
  EXPECT_EQ(Line(*v, 0), "aaa bbb ");
  EXPECT_EQ(Line(*v, 1), "ccc");
}

// Greedy filling: every line fits, and the next line's first word would
// not have fitted on it.
TEST_F(TextFixture, EveryLineFitsAndIsAsFullAsItCanBe) {
  const char* text =
      "Whatever is on the screen starts to slide: small blocks of it are copied one pixel aside, "
      "over and over, until the picture drips, drifts or crumbles.";
  for (float width : {60.0f, 120.0f, 200.0f, 292.0f, 500.0f}) {
    SCOPED_TRACE(width);
    auto v = Make(width, text);
    std::string joined;
    for (int32 i = 0; i < v->CountLines(); ++i) {
      const std::string line = Line(*v, i);
      joined += line;
      // Only the visible part has to fit; the space kept at the break is not held against the
      // line.
      EXPECT_LE(Width(WithoutTrailingBlanks(line)), width) << line;
      if (i + 1 < v->CountLines()) {
        const std::string next = Line(*v, i + 1);
        // When the next line has no space, find gives npos and substr takes the whole line as the
        // word.
        const std::string firstWord = next.substr(0, next.find(' '));
        // The line still ends in its space, so adding the next word rebuilds exactly the text that
        // had to be too wide.
        EXPECT_GT(Width(line + firstWord), width) << line << "|" << firstWord;
      }
    }
    // Joining the lines must give back the text, which catches bytes dropped or repeated at a
    // break.
    EXPECT_EQ(joined, text);
    EXPECT_FLOAT_EQ(v->TextHeight(0, v->CountLines() - 1), v->CountLines() * v->LineHeight());
  }
  EXPECT_EQ(Make(5000, text)->CountLines(), 1);
}

TEST_F(TextFixture, AWordLongerThanTheLineBreaksInside) {
  const char* word = "abcdefghijklmnopqrstuvwxyz";
  const float width = Width("abcde") + 0.5f;
  auto v = Make(width, word);
  EXPECT_GT(v->CountLines(), 4);
  std::string joined;
  for (int32 i = 0; i < v->CountLines(); ++i) {
    const std::string line = Line(*v, i);
    // Each line must take at least one character, or the layout would make no progress through the
    // word.
    EXPECT_FALSE(line.empty());
    EXPECT_LE(Width(line), width);
    joined += line;
  }
  EXPECT_EQ(joined, word);
}

TEST_F(TextFixture, BreaksInsideAWordKeepCharactersWhole) {
  std::string word;
  for (int i = 0; i < 20; ++i) word += "\xC3\xA9";  // e acute, two bytes
  auto v = Make(Width("\xC3\xA9\xC3\xA9\xC3\xA9") + 0.5f, word.c_str());
  EXPECT_GT(v->CountLines(), 5);
  // A line must not start on a UTF-8 continuation byte, whose top two bits are 10. With three
  // two-byte characters to a line, the starts are 0, 6, 12 and so on.
  for (int32 i = 0; i < v->CountLines(); ++i)
    EXPECT_NE(static_cast<unsigned char>(word[static_cast<size_t>(v->OffsetAtLine(i))]) & 0xC0,
              0x80);
}

TEST_F(TextFixture, NarrowOrEmptyRectStillEndsWithOneCharacterPerLine) {
  for (float width : {0.0f, -10.0f, 1.0f}) {
    // Five characters make four lines because the space hangs after "b" and does not take a line
    // of its own.
    auto v = Make(width, "ab cd");
    EXPECT_EQ(v->CountLines(), 4) << width;  // "a", "b ", "c", "d"
  }
}

TEST_F(TextFixture, NewlineAlwaysEndsALine) {
  struct Case {
    const char* text;
    // At this width nothing wraps, so the count is the number of newlines plus one; a newline at
    // the very end opens an empty last line.
    int32 lines;
  } cases[] = {{"a\nb", 2}, {"a\n", 2}, {"\n\n", 3}, {"one line", 1}, {"x\n\ny", 3}};
  for (const Case& c : cases) {
    auto v = Make(500, c.text);
    EXPECT_EQ(v->CountLines(), c.lines) << c.text;
  }
  auto v = Make(500, "ab\ncd");
  EXPECT_EQ(v->OffsetAtLine(1), 3);
  EXPECT_EQ(v->OffsetAtLine(2), 5);  // past the last line: the text's end
  EXPECT_EQ(v->OffsetAtLine(-1), 0);
}

TEST_F(TextFixture, TextHeightClampsToExistingLines) {
  auto v = Make(500, "a\nb\nc");
  const float line = v->LineHeight();
  EXPECT_FLOAT_EQ(v->TextHeight(0, 2), 3 * line);
  EXPECT_FLOAT_EQ(v->TextHeight(-5, 1), 2 * line);
  EXPECT_FLOAT_EQ(v->TextHeight(1, 99), 2 * line);
  // A reversed range, or one starting past the last line, has no height; the start is not pulled
  // back to an existing line.
  EXPECT_FLOAT_EQ(v->TextHeight(2, 1), 0);
  EXPECT_FLOAT_EQ(v->TextHeight(5, 9), 0);
}

TEST_F(TextFixture, InsertAppendsWithinMaxBytes) {
  BTextView v(BRect(0, 0, 100, 100), "t", BRect(0, 0, 100, 100));
  v.SetMaxBytes(8);
  v.Insert("abc");
  v.Insert("def");
  EXPECT_STREQ(v.Text(), "abcdef");
  // Six of the eight bytes are used, so only "gh" still fits. The limit applies to the whole text,
  // not to each insert.
  v.Insert("ghijk");
  EXPECT_STREQ(v.Text(), "abcdefgh");
  v.Insert("more");
  EXPECT_STREQ(v.Text(), "abcdefgh");
  v.Insert(nullptr);
  EXPECT_EQ(v.TextLength(), 8);
}

TEST_F(TextFixture, InsertNeverKeepsHalfACharacter) {
  struct Case {
    int32 max;
    const char* kept;
  } cases[] = {{2, "ab"}, {3, "ab"}, {4, "ab"}, {5, "ab\xE2\x82\xAC"}, {0, ""}, {-1, ""}};
  for (const Case& c : cases) {
    BTextView v(BRect(0, 0, 100, 100), "t", BRect(0, 0, 100, 100));
    v.SetMaxBytes(c.max);
    v.Insert("ab\xE2\x82\xAC" "c");  // euro sign, three bytes
    EXPECT_STREQ(v.Text(), c.kept) << c.max;
  }
}

TEST_F(TextFixture, SetTextRectRewraps) {
  auto v = Make(5000, "one two three four five six seven");
  EXPECT_EQ(v->CountLines(), 1);
  v->SetTextRect(BRect(0, 0, Width("one two") + 0.5f, 10));
  // The lines are "one two", "three", "four", "five six" and "seven".
  EXPECT_EQ(v->CountLines(), 5);
  EXPECT_EQ(v->TextRect(), BRect(0, 0, Width("one two") + 0.5f, 10));
  // Widening joins the lines again, so breaks are worked out afresh from the text and do not build
  // on earlier ones.
  v->SetTextRect(BRect(0, 0, 5000, 10));
  EXPECT_EQ(v->CountLines(), 1);
}

TEST_F(TextFixture, SetFontRewrapsInTheNewFont) {
  // Fits in plain, not in bold.
  auto v = Make(Width("Umbra hack") + 0.5f, "Umbra hack");
  // The test means something only if bold is too wide for a view that just fits the plain text.
  ASSERT_GT(be_bold_font->StringWidth("Umbra hack"), Width("Umbra hack") + 0.5f);
  EXPECT_EQ(v->CountLines(), 1);
  v->SetFont(be_bold_font);
  EXPECT_EQ(v->CountLines(), 2);
  const font_height h = height_of(*be_bold_font);
  EXPECT_FLOAT_EQ(v->LineHeight(), h.ascent + h.descent + h.leading);
}

TEST_F(TextFixture, SetTextReplacesAndKeepsTheLimit) {
  BTextView v(BRect(0, 0, 100, 100), "t", BRect(0, 0, 100, 100));
  v.SetMaxBytes(4);
  v.Insert("ab");
  v.SetText("wxyz12");
  // The old "ab" is dropped before the limit is applied, so all four bytes are free for the new
  // text.
  EXPECT_STREQ(v.Text(), "wxyz");
  EXPECT_EQ(v.CountLines(), 1);
}

TEST_F(TextFixture, PanelSettingsAreKept) {
  BTextView v(BRect(4, 30, 296, 196), "Info", BRect(0, 0, 292, 166), 0x1212, 0x20000000);
  EXPECT_TRUE(v.IsEditable());
  EXPECT_FALSE(v.IsStylable());
  v.MakeEditable(false);
  v.SetStylable(true);
  v.SetMaxBytes(12);
  EXPECT_FALSE(v.IsEditable());
  EXPECT_TRUE(v.IsStylable());
  EXPECT_EQ(v.MaxBytes(), 12);
  EXPECT_EQ(v.TextRect(), BRect(0, 0, 292, 166));
}

}  // namespace
