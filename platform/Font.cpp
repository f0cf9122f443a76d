// Fonts measured with FreeType from the DejaVu faces.
//
// Metrics are the faces' own, scaled linearly to the font's size at 72 dpi
// (12 points are 12 pixels), unhinted and unrounded, so that layout is the
// same whatever the hinting of the installed FreeType.
//
// Where the font files cannot be loaded, fonts_available() is false and the
// metrics are estimated from the size alone, close to DejaVu Sans:
//   ascent 0.93 * size, descent 0.24 * size, leading 0;
//   each code point advances 0.6 * size, in the bold face 0.7 * size.
// Nothing here fails or throws; text that is not valid UTF-8 is measured
// one replacement character per bad byte.
//
// The font directory is /usr/share/fonts/truetype/dejavu unless the
// environment variable UMBRA_FONT_DIR names another one when the first font
// is measured.
#include "Font.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace {

constexpr float kDefaultSize = 12.0f;
constexpr char kDefaultFontDir[] = "/usr/share/fonts/truetype/dejavu";
constexpr char kPlainFile[] = "DejaVuSans.ttf";
constexpr char kBoldFile[] = "DejaVuSans-Bold.ttf";

constexpr float kEstimatedAscent = 0.93f;
constexpr float kEstimatedDescent = 0.24f;
constexpr float kEstimatedAdvance = 0.6f;
constexpr float kEstimatedBoldAdvance = 0.7f;

constexpr char32_t kReplacement = 0xFFFD;

// One loaded face with the advances of the first code points cached, in
// font units, since panel layout measures the same letters again and again.
struct LoadedFace {
  FT_Face face = nullptr;
  float unitsPerEm = 0;
  float ascender = 0;   // font units, positive
  float descender = 0;  // font units, positive below the baseline
  float lineGap = 0;    // font units
  std::array<int32, 256> advance{};
  std::array<bool, 256> advanceKnown{};
};

std::string& font_dir() {
  static std::string dir = [] {
    const char* env = std::getenv("UMBRA_FONT_DIR");
    return std::string(env != nullptr && *env != '\0' ? env : kDefaultFontDir);
  }();
  return dir;
}

std::string& path_of(bool bold) {
  static std::string plain = font_dir() + "/" + kPlainFile;
  static std::string boldPath = font_dir() + "/" + kBoldFile;
  return bold ? boldPath : plain;
}

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

LoadedFace* open_face(bool bold) {
  FT_Library lib = library();
  FT_Face face = nullptr;
  if (lib == nullptr || FT_New_Face(lib, path_of(bold).c_str(), 0, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  LoadedFace* f = new LoadedFace;
  f->face = face;
  f->unitsPerEm = face->units_per_EM;
  f->ascender = face->ascender;
  f->descender = -static_cast<float>(face->descender);
  const float lineGap = static_cast<float>(face->height) - (f->ascender + f->descender);
  f->lineGap = lineGap > 0 ? lineGap : 0;
  return f;
}

// The face, loaded on first use and kept for the life of the process;
// nullptr when it cannot be had.
LoadedFace* load_face(bool bold) {
  if (bold) {
    static LoadedFace* boldFace = open_face(true);
    return boldFace;
  }
  static LoadedFace* plainFace = open_face(false);
  return plainFace;
}

// Advance of one code point in font units.
int32 advance_units(LoadedFace& f, char32_t code) {
  if (code < f.advance.size() && f.advanceKnown[code]) return f.advance[code];
  const FT_UInt glyph = FT_Get_Char_Index(f.face, code);
  FT_Fixed units = 0;
  if (FT_Get_Advance(f.face, glyph, FT_LOAD_NO_SCALE, &units) != 0) units = 0;
  const int32 result = static_cast<int32>(units);
  if (code < f.advance.size()) {
    f.advance[code] = result;
    f.advanceKnown[code] = true;
  }
  return result;
}

// Decodes one code point from s (at most `left` bytes, left > 0) and
// returns the number of bytes it took.
int32 decode_utf8(const unsigned char* s, int32 left, char32_t* code) {
  const unsigned char b = s[0];
  int32 length;
  char32_t value;
  if (b < 0x80) {
    *code = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    length = 2;
    value = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    value = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4;
    value = b & 0x07;
  } else {
    *code = kReplacement;
    return 1;
  }
  if (length > left) {
    *code = kReplacement;
    return 1;
  }
  for (int32 k = 1; k < length; ++k) {
    if ((s[k] & 0xC0) != 0x80) {
      *code = kReplacement;
      return 1;
    }
    value = (value << 6) | (s[k] & 0x3F);
  }
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    *code = kReplacement;
    return 1;
  }
  *code = value;
  return length;
}

BFont make_font(uint16 face) {
  BFont font;
  font.SetFace(face);
  return font;
}

const BFont kBoldFont = make_font(B_BOLD_FACE);
const BFont kPlainFont = make_font(B_REGULAR_FACE);

}  // namespace

const BFont* be_bold_font = &kBoldFont;
const BFont* be_plain_font = &kPlainFont;

BFont::BFont() : fSize(kDefaultSize), fFace(B_REGULAR_FACE) {}

void BFont::GetHeight(font_height* height) const {
  if (height == nullptr) return;
  if (LoadedFace* f = load_face(IsBold())) {
    const float scale = fSize / f->unitsPerEm;
    height->ascent = f->ascender * scale;
    height->descent = f->descender * scale;
    height->leading = f->lineGap * scale;
  } else {
    height->ascent = kEstimatedAscent * fSize;
    height->descent = kEstimatedDescent * fSize;
    height->leading = 0;
  }
}

float BFont::StringWidth(const char* text) const {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  return StringWidth(text, length > 0x7fffffff ? 0x7fffffff : static_cast<int32>(length));
}

float BFont::StringWidth(const char* text, int32 length) const {
  if (text == nullptr || length <= 0) return 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  LoadedFace* f = load_face(IsBold());
  int64 units = 0;
  int64 codePoints = 0;
  for (int32 i = 0; i < length;) {
    char32_t code;
    i += decode_utf8(s + i, length - i, &code);
    if (f != nullptr)
      units += advance_units(*f, code);
    else
      ++codePoints;
  }
  if (f != nullptr) return static_cast<float>(static_cast<double>(units) * fSize / f->unitsPerEm);
  const float advance = IsBold() ? kEstimatedBoldAdvance : kEstimatedAdvance;
  return static_cast<float>(codePoints) * advance * fSize;
}

void BFont::CopyFrom(const BFont& other, uint32 mask) {
  if (mask & B_FONT_SIZE) fSize = other.fSize;
  if (mask & (B_FONT_FAMILY_AND_STYLE | B_FONT_FACE)) fFace = other.fFace;
}

namespace umbra {

const char* font_file(uint16 face) { return path_of((face & B_BOLD_FACE) != 0).c_str(); }

bool fonts_available() { return load_face(false) != nullptr && load_face(true) != nullptr; }

}  // namespace umbra
