// What the host prints of a file's text: nothing that a terminal would act
// on, and the rest as it is.
#include "base/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace umbra {
namespace {

TEST(PrintableText, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text, 100% (ok)", "plain text, 100% (ok)"},
      {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"Gr\xc3\xb6\xc3\x9f" "e \xe2\x80\x93 \xf0\x9f\x98\x80", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x80\x93 \xf0\x9f\x98\x80"},
      // C1 controls: U+009B is a CSI to a terminal that reads UTF-8.
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"\xc2\xa0", "\xc2\xa0"},
      // Not UTF-8: stray, overlong, surrogate, cut short, beyond U+10FFFF.
      {"\xff\x9b", "\\xff\\x9b"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xe2\x80", "\\xe2\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace umbra
