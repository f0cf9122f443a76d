// A monitor's piece of the desktop picture: what that monitor showed, for
// its module's view to start from.
#pragma once

#include "Canvas.h"

namespace umbra {

// The w x h pixels of `picture` from (x, y); black where that reaches past
// the picture (a monitor added after the picture was taken).
Canvas cut_picture(const Canvas& picture, int32 x, int32 y, int32 w, int32 h);

}  // namespace umbra
