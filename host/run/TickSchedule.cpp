#include "run/TickSchedule.h"

#include <algorithm>
#include <limits>

namespace umbra {

bigtime_t next_draw_start(bigtime_t started, bigtime_t returned, bigtime_t tick) {
  tick = std::max(tick, kMinimumTick);
  // A huge tick must not wrap around into the past.
  const bigtime_t due = started > std::numeric_limits<bigtime_t>::max() - tick
                            ? std::numeric_limits<bigtime_t>::max()
                            : started + tick;
  return std::max(due, returned);
}

}  // namespace umbra
