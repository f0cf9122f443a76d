/*
 * Keeps a copy of the canvas from the last look and compares it with the present pixels, counting
 * each difference that no reported box or run covers. Look runs the comparison for several box
 * limits against the same copy, and only then refreshes the copy and clears the marks. The copy is
 * sized once, so the canvas must keep its dimensions and outlive the witness.
 */
#include "ChangeWitness.h"

#include <algorithm>
#include <cstdint>

namespace umbra::test {

// BRect edges are inclusive, hence the minus one. A rate below 1 is raised to 1, because Sync
// takes a remainder by it.
ChangeWitness::ChangeWitness(Canvas* canvas, int64 syncsPerLook)
    : BWindow(BRect(0, 0, static_cast<float>(canvas->width() - 1), static_cast<float>(canvas->height() - 1))),
      fCanvas(canvas),
      fSyncsPerLook(std::max<int64>(syncsPerLook, 1)) {
  const Canvas& shown = *canvas;
  fLast.assign(shown.pixels(), shown.pixels() + static_cast<size_t>(shown.width()) * shown.height());
}

void ChangeWitness::Check(size_t limit, bool rows) {
  const Canvas& c = *fCanvas;
  const int32 w = c.width(), h = c.height();
  fCovered.assign(static_cast<size_t>(w) * h, 0);
  c.ChangedBoxes(&fBoxes, limit);
  auto cover = [&](const PixelBox& b, const char* what) {
    // A box off the canvas (or off its box) is a fault of its own: the
    // display would read outside the picture.
    if (b.left < 0 || b.top < 0 || b.width <= 0 || b.height <= 0 || b.left + b.width > w || b.top + b.height > h) {
      // A bad box counts as one miss and covers nothing, so changed pixels it was meant to report
      // are counted as well.
      ++fMissed;
      if (fFirstMiss.empty()) fFirstMiss = "look " + std::to_string(fLooks) + ": " + what + " off the canvas";
      return;
    }
    for (int32 y = b.top; y < b.top + b.height; ++y)
      std::fill_n(fCovered.begin() + static_cast<size_t>(y) * w + b.left, b.width, uint8{1});
  };
  for (const PixelBox& b : fBoxes) {
    if (!rows) {
      cover(b, "a box");
      continue;
    }
    // What a display copies of the box: its marked runs.
    c.ChangedRows(b, &fRuns);
    for (const PixelBox& r : fRuns) {
      // A run must be one row high and lie within its box: for left 4 and width 3, a run at 5 of
      // width 3 ends at 8, past 7, and is rejected.
      if (r.height != 1 || r.left < b.left || r.left + r.width > b.left + b.width || r.top < b.top ||
          r.top >= b.top + b.height) {
        ++fMissed;
        if (fFirstMiss.empty()) fFirstMiss = "look " + std::to_string(fLooks) + ": a run outside its box";
        continue;
      }
      cover(r, "a run");
    }
  }
  for (int32 y = 0; y < h; ++y) {
    const pixel_t* now = c.row(y);
    const size_t at = static_cast<size_t>(y) * w;
    for (int32 x = 0; x < w; ++x) {
      if (fCovered[at + x] || now[x] == fLast[at + x]) continue;
      ++fMissed;
      if (fFirstMiss.empty())
        fFirstMiss = "look " + std::to_string(fLooks) + ": (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") with limit " + std::to_string(limit) + (rows ? ", in rows" : "");
    }
  }
}

void ChangeWitness::Look() {
  // One uncovered pixel can add up to three to the total, once per pass.
  Check(SIZE_MAX, false);
  Check(3, false);
  Check(SIZE_MAX, true);
  const Canvas& c = *fCanvas;
  std::copy(c.pixels(), c.pixels() + fLast.size(), fLast.begin());
  fCanvas->ClearChanges();
  ++fLooks;
}

}  // namespace umbra::test
