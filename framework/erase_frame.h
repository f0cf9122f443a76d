// What every erase effect shares: the view's extents, the working list, and
// the length of a batched pause.
#pragma once

#include "SupportDefs.h"

class BView;

namespace umbra {

struct erase_extents {
  int32 w;  // right - left of the bounds, rounded up
  int32 h;  // bottom - top of the bounds, rounded up
};

// Rounded up to whole pixels. A negative or NaN extent counts as 0 and one
// beyond the 32-bit range as the largest 32-bit value, so that no effect
// indexes its list with a negative number or converts out of range.
erase_extents measure_for_erase(const BView* view);

// A zero-filled list of `count` entries from calloc (release with free), or
// nullptr when it cannot be had: a negative count, one above
// kEraseMaxListEntries, or a failed allocation. A count of 0 still yields a
// list, so that nullptr always means failure.
int32* alloc_erase_list(int64 count);

// The batched pause: step_delay x spacing microseconds, the product taken
// modulo 2^32 and widened without sign.
inline bigtime_t erase_pause_length(uint32 step_delay, uint32 spacing) {
  return static_cast<bigtime_t>(static_cast<uint32>(step_delay * spacing));
}

// A pause spacing (or granularity) of 0 would divide by zero; it counts as 1,
// a pause after every step.
inline uint32 nonzero_spacing(uint32 spacing) { return spacing == 0 ? 1 : spacing; }

}  // namespace umbra
