/*
 * Writes a monitor's size, place and refresh rate as text, monitor_text building on monitor_area.
 */
#include "live/Monitor.h"

#include <cmath>
#include <cstdio>

namespace umbra {

std::string monitor_area(const Monitor& m) {
  // A negative coordinate brings its own minus sign: x -1920 and y 0 give "-1920+0".
  return std::to_string(m.width) + "x" + std::to_string(m.height) + (m.x < 0 ? "" : "+") + std::to_string(m.x) +
         (m.y < 0 ? "" : "+") + std::to_string(m.y);
}

std::string monitor_text(const Monitor& m) {
  char rate[32];
  // Whole rates as such; 59.94 keeps its decimals.
  if (std::fabs(m.refresh - std::round(m.refresh)) < 0.005)
    std::snprintf(rate, sizeof rate, "%.0fHz", m.refresh);
  else
    std::snprintf(rate, sizeof rate, "%.2fHz", m.refresh);
  return m.name + " " + monitor_area(m) + " " + rate + (m.primary ? " primary" : "");
}

}  // namespace umbra
