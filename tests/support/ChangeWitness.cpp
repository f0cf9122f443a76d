#include "ChangeWitness.h"

#include <algorithm>
#include <cstdint>

namespace umbra::test {

ChangeWitness::ChangeWitness(Canvas* canvas, int64 syncsPerLook)
    : BWindow(BRect(0, 0, static_cast<float>(canvas->width() - 1), static_cast<float>(canvas->height() - 1))),
      fCanvas(canvas),
      fSyncsPerLook(std::max<int64>(syncsPerLook, 1)) {
  const Canvas& shown = *canvas;
  fLast.assign(shown.pixels(), shown.pixels() + static_cast<size_t>(shown.width()) * shown.height());
}

void ChangeWitness::Check(size_t limit) {
  const Canvas& c = *fCanvas;
  const int32 w = c.width(), h = c.height();
  fCovered.assign(static_cast<size_t>(w) * h, 0);
  c.ChangedBoxes(&fBoxes, limit);
  for (const PixelBox& b : fBoxes) {
    // A box off the canvas is a fault of its own: the display would read
    // outside the picture.
    if (b.left < 0 || b.top < 0 || b.width <= 0 || b.height <= 0 || b.left + b.width > w || b.top + b.height > h) {
      ++fMissed;
      if (fFirstMiss.empty()) fFirstMiss = "look " + std::to_string(fLooks) + ": a box off the canvas";
      continue;
    }
    for (int32 y = b.top; y < b.top + b.height; ++y)
      std::fill_n(fCovered.begin() + static_cast<size_t>(y) * w + b.left, b.width, uint8{1});
  }
  for (int32 y = 0; y < h; ++y) {
    const pixel_t* now = c.row(y);
    const size_t at = static_cast<size_t>(y) * w;
    for (int32 x = 0; x < w; ++x) {
      if (fCovered[at + x] || now[x] == fLast[at + x]) continue;
      ++fMissed;
      if (fFirstMiss.empty())
        fFirstMiss = "look " + std::to_string(fLooks) + ": (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") with limit " + std::to_string(limit);
    }
  }
}

void ChangeWitness::Look() {
  Check(SIZE_MAX);
  Check(3);
  const Canvas& c = *fCanvas;
  std::copy(c.pixels(), c.pixels() + fLast.size(), fLast.begin());
  fCanvas->ClearChanges();
  ++fLooks;
}

}  // namespace umbra::test
