// The one way a picture goes out to a display: the boxes it marks as
// changed (or the whole of it), a band of rows at a time, fitted afresh to
// the display when the sizes differ, with a look at `stop` before each band:
// requests of a sane size, no copy of the display's size, and a huge
// picture never holds up the end of a run.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Canvas.h"

namespace umbra {

// One band of one box, as it goes out.
struct PictureBand {
  PixelBox area;  // of the display
  // What of `area` is to be written, runs one row high in the display's
  // coordinates: the marked runs when only they are (`marks`), else every
  // row of the area.
  const std::vector<PixelBox>* runs = nullptr;
  // The runs are the picture's own marks, the picture's pixels where they
  // are (a display that packs them straight from the picture can).
  bool marks = false;
  // Where a run's pixels are read from: the picture's, or its fitted band.
  const pixel_t* From(const PixelBox& run) const { return source->row(run.top - sourceTop) + run.left; }

  const Canvas* source = nullptr;
  int32 sourceTop = 0;
};

class PictureBands {
 public:
  struct Plan {
    int32 width = 0, height = 0;  // the display's
    int32 bandRows = 1;
    // Every pixel goes out, not only what the picture marks (the display
    // lost what it showed, or the picture is new to it).
    bool whole = false;
    // The display keeps what went out before: of a marked box, only its
    // marked runs need writing. Else each band goes out whole.
    bool keeps = true;
    size_t maxBoxes = 256;  // more marked boxes than this go out coarser
    // The runs of each band are wanted (a display that packs them); a
    // display that reads the picture where it is needs only each band's
    // area, and `runs` is then left empty.
    bool runs = true;
  };

  // Rows of `bytesPerRow` each in about `bandBytes`: at least one, at most
  // `height`.
  static int32 RowsFor(int64 bandBytes, int64 bytesPerRow, int32 height);

  // Hands `send` each band in order, the bands of a box top to bottom, the
  // boxes in order of their tops. False when `stop` said true first: the
  // rest did not go out.
  bool Send(const Canvas& picture, const Plan& plan, const std::function<bool()>& stop,
            const std::function<void(const PictureBand&)>& send);

 private:
  std::unique_ptr<Canvas> fFitted;  // a band of a picture of another size, fitted
  std::vector<PixelBox> fBoxes;     // what goes out; reused
  std::vector<PixelBox> fRuns;      // of one band; reused
};

}  // namespace umbra
