// The erase effects one by one, and the pause they all take between steps.
//
// Modules clear their views through erase.h; this header is for the driver
// and for tests that run a single effect.
#pragma once

#include "SupportDefs.h"

class BView;

// One transition: paints over the view in its high colour, step by step,
// pausing from `step_delay` (microseconds) every `granularity` steps as each
// effect scales it, and returns early once the user has been active.
using erase_effect = void (*)(BView* view, uint32 step_delay, uint32 granularity);

// B_INTERRUPTED, without sleeping, when idle_time() has dropped below
// `idle_start`; otherwise sleeps and returns what snooze returned.
status_t erase_snooze(bigtime_t duration, bigtime_t idle_start);

// Line effects: whole rows or columns drawn one by one.
void random_lines(BView* view, uint32 step_delay, uint32 granularity);
void venetian(BView* view, uint32 step_delay, uint32 granularity);
void triple_wipe(BView* view, uint32 step_delay, uint32 granularity);
void quad_wipe(BView* view, uint32 step_delay, uint32 granularity);

// Shape effects: sectors, triangles, single pixels and squares.
void circle_wipe(BView* view, uint32 step_delay, uint32 granularity);
void three_circle_wipe(BView* view, uint32 step_delay, uint32 granularity);
void squaretate(BView* view, uint32 step_delay, uint32 granularity);
void fizzle(BView* view, uint32 step_delay, uint32 granularity);
void random_squares(BView* view, uint32 step_delay, uint32 granularity);

namespace umbra {

// The largest working list an effect allocates, in entries. A view that would
// need more is treated like a failed allocation: the effect draws nothing and
// the driver's fill clears the view. A 16384 x 16384 view needs far fewer.
inline constexpr int64 kEraseMaxListEntries = int64{1} << 24;

}  // namespace umbra
