/*
 * Backs the erase effects: each measures the view and sizes its list from the result, then pauses
 * between drawing steps.
 */
#include "erase_frame.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "OS.h"
#include "View.h"
#include "erase_effects.h"

status_t erase_snooze(bigtime_t duration, bigtime_t idle_start) {
  // Idle time grows until input resets it, so a value below the mark means activity since then.
  if (idle_time() < idle_start) return B_INTERRUPTED;
  return snooze(duration);
}

namespace umbra {

namespace {

int32 whole_pixels(float span) {
  const double up = std::ceil(static_cast<double>(span));
  // Negated so that NaN, which fails every comparison, also gives 0.
  if (!(up > 0)) return 0;
  if (up >= static_cast<double>(std::numeric_limits<int32>::max()))
    return std::numeric_limits<int32>::max();
  return static_cast<int32>(up);
}

}  // namespace

erase_extents measure_for_erase(const BView* view) {
  const BRect vertical = view->Bounds();
  const BRect horizontal = view->Bounds();
  erase_extents e;
  e.h = whole_pixels(vertical.bottom - vertical.top);
  e.w = whole_pixels(horizontal.right - horizontal.left);
  return e;
}

int32* alloc_erase_list(int64 count) {
  if (count < 0 || count > kEraseMaxListEntries) return nullptr;
  // calloc may return null for zero entries, so one is requested.
  return static_cast<int32*>(std::calloc(count == 0 ? 1 : static_cast<size_t>(count), sizeof(int32)));
}

}  // namespace umbra
