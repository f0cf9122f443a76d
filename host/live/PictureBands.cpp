/*
 * Slices what has to go out into bands and hands them over through one PictureBand, refilled for
 * each call of `send`. Its runs and fitted pixels lie in buffers that the next band overwrites, so
 * the receiver must be done with them when `send` returns.
 */
#include "live/PictureBands.h"

#include <algorithm>

#include "live/PictureFit.h"

namespace umbra {

int32 PictureBands::RowsFor(int64 bandBytes, int64 bytesPerRow, int32 height) {
  // A row larger than the band size divides to 0 and is raised to 1; the inner max keeps the upper
  // bound from dropping below that when height is 0.
  const int64 rows = bytesPerRow > 0 ? bandBytes / bytesPerRow : height;
  return static_cast<int32>(std::clamp<int64>(rows, 1, std::max(height, 1)));
}

bool PictureBands::Send(const Canvas& picture, const Plan& plan, const std::function<bool()>& stop,
                        const std::function<void(const PictureBand&)>& send) {
  const int32 w = plan.width, h = plan.height;
  if (w <= 0 || h <= 0) return true;
  const int32 bandRows = std::clamp(plan.bandRows, 1, h);
  // A picture of another size is fitted afresh each time, so it goes out whole.
  const bool fit = picture.width() != w || picture.height() != h;
  const bool whole = plan.whole || fit;
  // Kept from call to call, and made anew only when the width or the rows of a band change.
  if (fit && (!fFitted || fFitted->width() != w || fFitted->height() != bandRows))
    fFitted = std::make_unique<Canvas>(w, bandRows);
  // What the canvas marked as changed, no more: nothing is compared.
  if (whole)
    fBoxes.assign(1, PixelBox{0, 0, w, h});
  else
    picture.ChangedBoxes(&fBoxes, plan.maxBoxes);
  PictureBand band;
  band.runs = &fRuns;
  band.marks = !whole && plan.keeps;
  band.source = fit ? fFitted.get() : &picture;
  for (const PixelBox& b : fBoxes) {
    for (int32 top = b.top; top < b.top + b.height; top += bandRows) {
      if (stop && stop()) return false;
      // The last band of a box may be shorter: 100 rows from 10 in bands of 64 go out as 64 at 10
      // and 36 at 74.
      const int32 rows = std::min(bandRows, b.top + b.height - top);
      band.area = PixelBox{b.left, top, b.width, rows};
      if (fit) {
        fit_picture_rows(picture, h, top, rows, fFitted.get());
        // Row 0 of the fitted band stands for display row `top`, which From subtracts.
        band.sourceTop = top;
      }
      if (!plan.runs) {
        fRuns.clear();
      } else if (band.marks) {
        picture.ChangedRows(band.area, &fRuns);
      } else {
        fRuns.clear();
        for (int32 i = 0; i < rows; ++i) fRuns.push_back(PixelBox{b.left, top + i, b.width, 1});
      }
      send(band);
    }
  }
  return true;
}

}  // namespace umbra
