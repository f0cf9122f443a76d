// The desktop as it is before a live run's window appears: the picture of
// the root window, which the module's view starts out showing (so that Melt
// melts the real desktop).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Canvas.h"

namespace umbra {

// The root window of $DISPLAY's default screen. Nothing when no capture can
// be had (no display, a visual other than TrueColor, a failed request) or
// `stop`, asked between bands of rows, said true; `why` then says what went
// wrong.
std::optional<Canvas> capture_desktop(std::string* why, const std::function<bool()>& stop = {});

}  // namespace umbra
