// Text laid out in lines that fit the text rectangle's width.
//
// A line breaks after the blanks that end a word, so blanks hang at the end
// of the line they follow; a word wider than the whole line is broken
// between two of its characters; '\n' always ends a line, and a line starts
// after it even at the end of the text. Every line is as high as the view's
// font (text runs do not change the layout).
#include "TextView.h"

#include <algorithm>
#include <cstring>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes of the character that starts at s[i], never past n.
int32 char_length(const std::string& s, int32 i, int32 n) {
  int32 j = i + 1;
  while (j < n && is_continuation(s[static_cast<size_t>(j)])) ++j;
  return j - i;
}

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fTextRect(textRect) {
  Relayout();
}

void BTextView::Insert(const char* text, const text_run_array*) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  const size_t limit = fMaxBytes > 0 ? static_cast<size_t>(fMaxBytes) : 0;
  const size_t room = limit > fText.size() ? limit - fText.size() : 0;
  size_t take = std::min(length, room);
  // Never keep half of a character.
  if (take < length)
    while (take > 0 && is_continuation(text[take])) --take;
  fText.append(text, take);
  Relayout();
}

void BTextView::SetText(const char* text, const text_run_array* runs) {
  fText.clear();
  Insert(text, runs);
  Relayout();
}

void BTextView::SetTextRect(BRect rect) {
  fTextRect = rect;
  Relayout();
}

void BTextView::SetFont(const BFont* font, uint32 mask) {
  BView::SetFont(font, mask);
  Relayout();
}

int32 BTextView::CountLines() const { return static_cast<int32>(fLineStarts.size()); }

int32 BTextView::OffsetAtLine(int32 line) const {
  if (line < 0) return 0;
  if (line >= CountLines()) return TextLength();
  return fLineStarts[static_cast<size_t>(line)];
}

float BTextView::LineHeight(int32) const {
  font_height height;
  GetFontHeight(&height);
  return height.ascent + height.descent + height.leading;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const {
  const int32 first = std::max(startLine, 0);
  const int32 last = std::min(endLine, CountLines() - 1);
  if (first > last) return 0;
  return static_cast<float>(last - first + 1) * LineHeight();
}

void BTextView::Relayout() {
  fLineStarts.assign(1, 0);
  BFont font;
  GetFont(&font);
  const float width = fTextRect.Width();
  const int32 n = TextLength();

  int32 lineStart = 0;
  int32 i = 0;
  float lineWidth = 0;
  int32 wordStart = -1;  // where the last word after a blank began on this line
  while (i < n) {
    const char c = fText[static_cast<size_t>(i)];
    if (c == '\n') {
      lineStart = i + 1;
      fLineStarts.push_back(lineStart);
      i = lineStart;
      lineWidth = 0;
      wordStart = -1;
      continue;
    }
    const int32 length = char_length(fText, i, n);
    const float advance = font.StringWidth(fText.data() + i, length);
    if (is_blank(c)) {
      // Blanks may hang past the edge; the next word may start a line.
      lineWidth += advance;
      i += length;
      if (i < n && !is_blank(fText[static_cast<size_t>(i)])) wordStart = i;
      continue;
    }
    if (lineWidth + advance > width && i > lineStart) {
      // Break before the word that does not fit, or inside a word that
      // fills the line alone.
      const int32 breakAt = wordStart > lineStart ? wordStart : i;
      lineStart = breakAt;
      fLineStarts.push_back(lineStart);
      i = lineStart;
      lineWidth = 0;
      wordStart = -1;
      continue;
    }
    lineWidth += advance;
    i += length;
  }
}
