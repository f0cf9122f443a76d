// One monitor of the X screen, as a full-screen run covers it: where it is
// on the screen, how often it shows a picture, and whether it is the primary
// one.
#pragma once

#include <string>

#include "SupportDefs.h"

namespace umbra {

struct Monitor {
  std::string name;     // "DP-1", or the one given with xrandr --setmonitor
  int32 x = 0, y = 0;   // its top left corner on the screen
  int32 width = 0, height = 0;
  double refresh = 60;  // pictures per second
  bool primary = false;
  // Made by the server for an output (RandR's own), not set by the user
  // with xrandr --setmonitor.
  bool automatic = false;

  // Same place and size: a run on it need not start again.
  bool SameArea(const Monitor& other) const {
    return name == other.name && x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

// "1920x1080+0+0": its size and place, as xrandr writes them.
std::string monitor_area(const Monitor& monitor);
// "LEFT 1920x1080+0+0 60Hz primary", as `umbra monitors` lists it.
std::string monitor_text(const Monitor& monitor);

}  // namespace umbra
