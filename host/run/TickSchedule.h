// When the next Draw starts: the rule every run loop follows, on the virtual
// clock and on the real one.
#pragma once

#include "SupportDefs.h"

namespace umbra {

// The shortest tick the host keeps, whatever the module asks for.
constexpr bigtime_t kMinimumTick = 1000;

// Draw k+1 starts one tick after Draw k started, or when Draw k returned if
// that is later: a Draw that overruns is followed at once, with no catch-up
// burst. `tick` is TickSize() read when Draw k returned.
bigtime_t next_draw_start(bigtime_t started, bigtime_t returned, bigtime_t tick);

}  // namespace umbra
