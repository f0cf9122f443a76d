// The first moments of a full-screen run: what the display shows crossfades
// from the desktop into the module's picture, so that the screen saver comes
// on gently rather than at a blow.
#pragma once

#include <functional>

#include "Canvas.h"
#include "SupportDefs.h"

namespace umbra {

// A frame function for RealTimeRunSetup: for `duration` µs from the first
// frame, the view laid over `from` (the desktop; black when null; fitted
// when of another size) with an opacity growing from 0 to 1, then the view
// itself. `next` comes after it (the heartbeat). A duration of 0 or less
// returns `next` as it is.
std::function<Canvas&(Canvas& view)> fade_in(const Canvas* from, bigtime_t duration,
                                            std::function<Canvas&(Canvas& view)> next = {});

// Pixels a and b mixed, b's share `weight` of 256 (0: a, 256: b), in every
// channel alike.
inline pixel_t mix_pixels(pixel_t a, pixel_t b, uint32 weight) {
  const uint32 keep = 256 - weight;
  const uint32 rb = (((a & 0x00ff00ffu) * keep + (b & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
  const uint32 ga = ((((a >> 8) & 0x00ff00ffu) * keep + ((b >> 8) & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
  return static_cast<pixel_t>(rb | (ga << 8));
}

}  // namespace umbra
