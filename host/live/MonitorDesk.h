// The screen as a full-screen run sees it: its monitors, a window over each
// that a module's process draws into, and the input that ends the run.
#pragma once

#include <cstdio>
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
  // The options of `umbra run FILE …` that make a module's process draw on
  // the cover: the window's id where a window can be handed to another
  // process; where it cannot, options that make the process open a cover
  // of its own over the monitor.
  virtual std::vector<std::string> CoverOptions(unsigned long window, const Monitor& monitor) const {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    return {"--window-id", id};
  }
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
