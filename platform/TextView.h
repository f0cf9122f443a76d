// A view showing a block of text wrapped at word boundaries.
#pragma once

#include <string>
#include <vector>

#include "Font.h"
#include "GraphicsDefs.h"
#include "View.h"

struct text_run {
  int32 offset;
  BFont font;
  rgb_color color;
};

struct text_run_array {
  int32 count;
  text_run runs[1];
};

class BTextView : public BView {
 public:
  BTextView(BRect frame, const char* name, BRect textRect,
            uint32 resizingMode = B_FOLLOW_LEFT_TOP, uint32 flags = B_WILL_DRAW);

  void SetMaxBytes(int32 max) { fMaxBytes = max; }
  int32 MaxBytes() const { return fMaxBytes; }
  void MakeEditable(bool editable = true) { fEditable = editable; }
  bool IsEditable() const { return fEditable; }
  void SetStylable(bool stylable) { fStylable = stylable; }
  bool IsStylable() const { return fStylable; }

  // Inserts at the end, keeping at most MaxBytes bytes in all.
  void Insert(const char* text, const text_run_array* runs = nullptr);
  void SetText(const char* text, const text_run_array* runs = nullptr);
  const char* Text() const { return fText.c_str(); }
  int32 TextLength() const { return static_cast<int32>(fText.size()); }

  void SetTextRect(BRect rect);
  // Re-wraps the text in the new font.
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
  BRect TextRect() const { return fTextRect; }

  // Lines after wrapping the text to the text rectangle's width.
  int32 CountLines() const;
  // Byte offset where line `line` starts.
  int32 OffsetAtLine(int32 line) const;
  // Height of lines startLine .. endLine (clamped to the existing lines).
  float TextHeight(int32 startLine, int32 endLine) const;
  float LineHeight(int32 line = 0) const;

 private:
  void Relayout();

  std::string fText;
  BRect fTextRect;
  int32 fMaxBytes = 0x7fffffff;
  bool fEditable = true;
  bool fStylable = false;
  std::vector<int32> fLineStarts;  // byte offsets, always at least {0}
};
