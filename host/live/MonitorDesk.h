// The screen as a full-screen run sees it: its monitors, a window over each
// that a module's process draws into, and the input that ends the run.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "SupportDefs.h"
#include "live/Monitor.h"

namespace umbra {

struct DeskEvents {
  bool input = false;   // a key, a button, or the pointer moved more than a few pixels
  bool layout = false;  // the monitors may have changed (added, removed, resized)
};

class MonitorDesk {
 public:
  virtual ~MonitorDesk() = default;

  // As the server has them now.
  virtual std::vector<Monitor> Monitors() = 0;
  // A window over the monitor, above everything, with no pointer shown;
  // its id, for `run --window-id`. Throws a HostError when it cannot.
  virtual unsigned long Cover(const Monitor& monitor, const std::string& title) = 0;
  virtual void Retitle(unsigned long window, const std::string& title) = 0;
  // The window goes at once.
  virtual void Uncover(unsigned long window) = 0;
  // Lets go of the keyboard and the pointer for good: the run is ending,
  // and whoever comes next (the desktop, the saver's black cover) hears
  // the input at once, not after the modules' processes have ended.
  virtual void Release() = 0;
  // Takes the events that have arrived, first waiting up to `wait` µs for
  // one, for a termination signal, or for one of `alsoWake` to be readable
  // (the modules' processes' ends). May wait less.
  virtual void Pump(bigtime_t wait, std::span<const int> alsoWake, DeskEvents* events) = 0;
};

}  // namespace umbra
