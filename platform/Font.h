// Fonts with real metrics, from FreeType and the DejaVu faces.
#pragma once

#include "SupportDefs.h"

struct font_height {
  float ascent;
  float descent;
  float leading;
};

enum {
  B_FONT_FAMILY_AND_STYLE = 0x0001,
  B_FONT_SIZE = 0x0002,
  B_FONT_SHEAR = 0x0004,
  B_FONT_ROTATION = 0x0008,
  B_FONT_SPACING = 0x0010,
  B_FONT_ENCODING = 0x0020,
  B_FONT_FACE = 0x0040,
  B_FONT_FLAGS = 0x0080,
  B_FONT_ALL = 0x00FF,
};

enum umbra_font_face : uint16 {
  B_REGULAR_FACE = 0x0040,
  B_BOLD_FACE = 0x0020,
};

class BFont {
 public:
  BFont();  // the plain font
  BFont(const BFont&) = default;
  BFont& operator=(const BFont&) = default;

  void SetSize(float size) { fSize = size; }
  float Size() const { return fSize; }
  void SetFace(uint16 face) { fFace = face; }
  uint16 Face() const { return fFace; }
  bool IsBold() const { return (fFace & B_BOLD_FACE) != 0; }

  void GetHeight(font_height* height) const;
  // Advance width of the UTF-8 text, in pixels at this size.
  float StringWidth(const char* text) const;
  float StringWidth(const char* text, int32 length) const;

  // Copies the properties named by mask from another font.
  void CopyFrom(const BFont& other, uint32 mask);

  bool operator==(const BFont& o) const { return fSize == o.fSize && fFace == o.fFace; }
  bool operator!=(const BFont& o) const { return !(*this == o); }

 private:
  float fSize;
  uint16 fFace;
};

// DejaVu Sans Bold and DejaVu Sans, 12 points.
extern const BFont* be_bold_font;
extern const BFont* be_plain_font;

namespace umbra {
// Path of the font file behind a face (for drawing text into pictures).
const char* font_file(uint16 face);
// False when the font files could not be loaded; metrics are then estimated.
bool fonts_available();
}  // namespace umbra
