/*
 * Decodes UTF-8 text one code point at a time, has FreeType render each glyph to a coverage
 * bitmap, and blends that into the canvas. The constructor opens a regular and a bold face that
 * all later drawing shares. Draw sets the size on the shared face in each call, so text of
 * different sizes can alternate. A face that failed to open stays null, and text needing it
 * advances the pen by 0.
 */
#include "panel/TextPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace umbra {

namespace {

// One code point from s (at most `left` bytes); bytes that are no valid
// UTF-8 count one replacement character each, as the font metrics do.
int32 decode(const unsigned char* s, int32 left, char32_t* code) {
  const unsigned char b = s[0];
  int32 length = 1;
  char32_t value = b;
  if (b >= 0x80) {
    if ((b & 0xE0) == 0xC0) length = 2, value = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) length = 3, value = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) length = 4, value = b & 0x07;
    else length = 0;
    // Checked before the loop below, so a sequence cut off by the end of the text is never read
    // past it.
    if (length == 0 || length > left) {
      *code = 0xFFFD;
      return 1;
    }
    for (int32 k = 1; k < length; ++k) {
      if ((s[k] & 0xC0) != 0x80) {
        *code = 0xFFFD;
        // Only the lead byte is consumed, so a valid character right after a broken sequence is
        // still decoded.
        return 1;
      }
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      value = (value << 6) | (s[k] & 0x3F);
    }
  }
  *code = value;
  return length;
}

}  // namespace

struct TextPainter::Faces {
  FT_Library library = nullptr;
  FT_Face plain = nullptr;
  FT_Face bold = nullptr;
  // Faces go before the library, which would otherwise free them itself and leave these pointers
  // dangling.
  ~Faces() {
    if (plain) FT_Done_Face(plain);
    if (bold) FT_Done_Face(bold);
    if (library) FT_Done_FreeType(library);
  }
};

TextPainter::TextPainter() : fFaces(std::make_unique<Faces>()) {
  if (FT_Init_FreeType(&fFaces->library) != 0) {
    fFaces->library = nullptr;
    return;
  }
  if (FT_New_Face(fFaces->library, font_file(B_REGULAR_FACE), 0, &fFaces->plain) != 0) fFaces->plain = nullptr;
  if (FT_New_Face(fFaces->library, font_file(B_BOLD_FACE), 0, &fFaces->bold) != 0) fFaces->bold = nullptr;
}

TextPainter::~TextPainter() = default;

bool TextPainter::ok() const { return fFaces->plain != nullptr && fFaces->bold != nullptr; }

float TextPainter::Draw(Canvas* canvas, const BFont& font, float x, float baseline, const char* text, int32 length,
                        rgb_color color, BRect clip) {
  FT_Face face = font.IsBold() ? fFaces->bold : fFaces->plain;
  // Written as !(size > 0) so that a NaN size is turned away too.
  if (face == nullptr || text == nullptr || length <= 0 || !(font.Size() > 0)) return 0;
  // FreeType takes sizes in 64ths of a point: 12 becomes 768.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(font.Size() * 64)), 72, 72) != 0) return 0;
  // Rounded inwards and cut to the canvas, which keeps the writes below in bounds: a clip from 2.3
  // to 9.7 covers pixels 3 to 9.
  const int32 left = std::max<int32>(0, static_cast<int32>(std::ceil(clip.left)));
  const int32 top = std::max<int32>(0, static_cast<int32>(std::ceil(clip.top)));
  const int32 right = std::min<int32>(canvas->width() - 1, static_cast<int32>(std::floor(clip.right)));
  const int32 bottom = std::min<int32>(canvas->height() - 1, static_cast<int32>(std::floor(clip.bottom)));
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const float startX = x;
  const int32 baselineY = static_cast<int32>(std::floor(baseline + 0.5f));
  for (int32 i = 0; i < length;) {
    char32_t code;
    i += decode(s + i, length - i, &code);
    // A glyph that fails to load is skipped without moving the pen; i has already advanced, so the
    // loop still ends.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    // Only the drawing position is rounded; x keeps its fraction, so rounding errors don't add up
    // along the line.
    const int32 originX = static_cast<int32>(std::floor(x + 0.5f)) + g->bitmap_left;
    const int32 originY = baselineY - g->bitmap_top;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      for (uint32 row = 0; row < bitmap.rows; ++row) {
        const int32 py = originY + static_cast<int32>(row);
        if (py < top || py > bottom) continue;
        const unsigned char* coverage = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        pixel_t* out = canvas->WritableRow(py);
        for (uint32 col = 0; col < bitmap.width; ++col) {
          const int32 px = originX + static_cast<int32>(col);
          const uint32 a = coverage[col];
          if (px < left || px > right || a == 0) continue;
          const rgb_color under = unpack(out[px]);
          auto mix = [a](uint8 from, uint8 to) {
            return static_cast<uint8>((from * (255 - a) + to * a + 127) / 255);
          };
          out[px] = pack_opaque(rgb_color{mix(under.red, color.red), mix(under.green, color.green),
                                          mix(under.blue, color.blue), 255});
        }
      }
    }
    // The unhinted advance, as the layout measured it.
    x += static_cast<float>(g->linearHoriAdvance) / 65536.0f;
  }
  // Clipped glyphs count too, so the advance doesn't depend on the clip.
  return x - startX;
}

}  // namespace umbra
