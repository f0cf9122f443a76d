// The size of a module's view as given on the command line ("WxH").
#pragma once

#include <string>

#include "SupportDefs.h"

namespace umbra {

struct ViewSize {
  int32 width = 640;
  int32 height = 480;
};

// The largest side a view may have; bigger canvases would only exhaust memory.
constexpr int32 kMaxViewSide = 16384;

// "WxH" with W and H whole numbers from 1 to kMaxViewSide; anything else is a
// usage error.
ViewSize parse_view_size(const std::string& text);

}  // namespace umbra
