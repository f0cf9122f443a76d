/*
 * Works out the centred rectangle a picture fills in an area, then paints rows of that area by
 * picking the nearest source pixel. Each call derives the rectangle from the full area height, not
 * the band's, so bands painted separately join up.
 */
#include "live/PictureFit.h"

#include <algorithm>

namespace umbra {

FitRect fit_picture(int32 pictureWidth, int32 pictureHeight, int32 areaWidth, int32 areaHeight) {
  FitRect r;
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return r;
  // The larger scale that still fits both ways, in whole pixels.
  if (static_cast<int64>(areaWidth) * pictureHeight <= static_cast<int64>(areaHeight) * pictureWidth) {
    r.width = areaWidth;
    // 1920x1080 in 1000x1000 gives 1000x562, placed at y = 219.
    r.height = static_cast<int32>(static_cast<int64>(pictureHeight) * areaWidth / pictureWidth);
  } else {
    r.height = areaHeight;
    r.width = static_cast<int32>(static_cast<int64>(pictureWidth) * areaHeight / pictureHeight);
  }
  // A very flat or narrow picture can round down to 0 on one side; it keeps at least one pixel.
  r.width = std::clamp(r.width, 1, areaWidth);
  r.height = std::clamp(r.height, 1, areaHeight);
  r.x = (areaWidth - r.width) / 2;
  r.y = (areaHeight - r.height) / 2;
  return r;
}

void fit_picture_rows(const Canvas& picture, int32 areaHeight, int32 top, int32 count, Canvas* band) {
  const pixel_t black = pack_opaque(rgb_color{0, 0, 0, 255});
  const int32 width = band->width();
  const FitRect r = fit_picture(picture.width(), picture.height(), width, areaHeight);
  for (int32 i = 0; i < count; ++i) {
    const int32 y = top + i;
    pixel_t* dst = band->WritableRow(i);
    if (y < r.y || y >= r.y + r.height || r.width == 0) {
      std::fill(dst, dst + width, black);
      continue;
    }
    // Samples at the middle of each target row: 4 rows shown on 2 take rows 1 and 3. The result
    // stays below the picture's height.
    const int32 sy = static_cast<int32>((2 * static_cast<int64>(y - r.y) + 1) * picture.height() / (2 * r.height));
    const pixel_t* src = picture.row(sy);
    std::fill(dst, dst + r.x, black);
    for (int32 x = 0; x < r.width; ++x)
      dst[r.x + x] = src[(2 * static_cast<int64>(x) + 1) * picture.width() / (2 * r.width)];
    std::fill(dst + r.x + r.width, dst + width, black);
  }
}

}  // namespace umbra
