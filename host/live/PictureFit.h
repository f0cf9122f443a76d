// A picture shown on an area of another size: scaled to fit, keeping its
// shape, centred on black (a preview shown large, a window being resized).
#pragma once

#include "Canvas.h"
#include "SupportDefs.h"

namespace umbra {

struct FitRect {
  int32 x = 0, y = 0, width = 0, height = 0;
};

// Where a picture of the given size lands in the area.
FitRect fit_picture(int32 pictureWidth, int32 pictureHeight, int32 areaWidth, int32 areaHeight);

// Rows top .. top + count - 1 of the picture fitted to an area as wide as
// `band` and `areaHeight` high (nearest pixel, black around it), into the
// first `count` rows of `band`: a large area is done a band at a time, and
// never needs a copy of its own size.
void fit_picture_rows(const Canvas& picture, int32 areaHeight, int32 top, int32 count, Canvas* band);

}  // namespace umbra
