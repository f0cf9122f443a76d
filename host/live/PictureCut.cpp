/*
 * Copies a rectangle out of a picture row by row, with black for what lies outside.
 */
#include "live/PictureCut.h"

#include <algorithm>

namespace umbra {

Canvas cut_picture(const Canvas& picture, int32 x, int32 y, int32 w, int32 h) {
  Canvas piece(w, h);
  const pixel_t black = pack_opaque(rgb_color{0, 0, 0, 255});
  // The columns of the picture that the piece reaches.
  const int32 left = std::clamp(x, 0, picture.width()), right = std::clamp(x + w, 0, picture.width());
  for (int32 row = 0; row < h; ++row) {
    pixel_t* out = piece.WritableRow(row);
    const int32 from = y + row;
    // An empty column range must stop here: the fills below would otherwise run outside the row.
    if (from < 0 || from >= picture.height() || left >= right) {
      std::fill(out, out + w, black);
      continue;
    }
    const pixel_t* in = picture.row(from);
    // With x = -100, w = 300 and a picture 1920 wide: 100 black, 200 copied, none after.
    std::fill(out, out + (left - x), black);
    std::copy(in + left, in + right, out + (left - x));
    std::fill(out + (right - x), out + w, black);
  }
  return piece;
}

}  // namespace umbra
