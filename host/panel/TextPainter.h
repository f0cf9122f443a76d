// Text drawn into pictures with FreeType, in the platform's own font files
// and at the positions the platform's metrics give (unhinted, 72 dpi: a
// 12-point font is 12 pixels), so that what is drawn matches the layout the
// panel views computed.
#pragma once

#include <memory>

#include "Canvas.h"
#include "Font.h"
#include "GraphicsDefs.h"
#include "Rect.h"
#include "SupportDefs.h"

namespace umbra {

class TextPainter {
 public:
  TextPainter();
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // False when FreeType or the font files are missing: Draw then draws
  // nothing.
  bool ok() const;

  // Draws `length` bytes of UTF-8 text starting with the pen at x on the
  // baseline, in the colour, blended by each glyph's coverage, and clipped
  // to `clip` (canvas pixels, edges inclusive). Returns the pen's advance.
  float Draw(Canvas* canvas, const BFont& font, float x, float baseline, const char* text, int32 length,
             rgb_color color, BRect clip);

 private:
  struct Faces;
  std::unique_ptr<Faces> fFaces;
};

}  // namespace umbra
