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

// Draws the picture onto the whole of `onto` (nearest pixel), black around it.
void fit_picture_onto(const Canvas& picture, Canvas* onto);

}  // namespace umbra
