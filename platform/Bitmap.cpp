#include "Bitmap.h"

#include <cmath>

namespace {

// Pixels across an inclusive span, or 0 when it is empty, not finite or
// larger than any canvas.
int32 extent(float from, float to) {
  const double span = static_cast<double>(to) - from;
  if (!(span >= 0) || span > 16383) return 0;
  return static_cast<int32>(std::ceil(span)) + 1;
}

}  // namespace

BBitmap::BBitmap(BRect bounds, color_space space)
    : fWidth(extent(bounds.left, bounds.right)), fHeight(extent(bounds.top, bounds.bottom)), fSpace(space) {
  if (fWidth == 0 || fHeight == 0) {
    fWidth = 0;
    fHeight = 0;
  }
  fPixels.assign(static_cast<size_t>(fWidth) * fHeight, 0);
}
