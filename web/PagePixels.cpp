/*
 * Unpacks each canvas pixel into four bytes, red, green, blue and a fixed alpha of 255, resizing
 * the caller's buffer to fit.
 */
#include "PagePixels.h"

void page_pixels(const umbra::Canvas& picture, std::vector<uint8>* out) {
  const size_t count = static_cast<size_t>(picture.width()) * picture.height();
  out->resize(count * 4);
  uint8* to = out->data();
  const umbra::pixel_t* from = picture.pixels();
  for (size_t i = 0; i < count; ++i, to += 4) {
    const rgb_color c = umbra::unpack(from[i]);
    to[0] = c.red;
    to[1] = c.green;
    to[2] = c.blue;
    to[3] = 255;
  }
}
