// The page's clocks, in microseconds.
#pragma once

#include "SupportDefs.h"

namespace umbra::web {

// Monotonic time since the page started (performance.now()).
bigtime_t page_now();
// The wall clock (Date.now()).
bigtime_t wall_now();

}  // namespace umbra::web
