// The time source behind snooze, idle_time and real_time_clock_usecs.
//
// The host installs the real clock for live runs and a virtual one for
// offline output; the kernel calls of OS.h read whichever is installed.
#pragma once

#include "SupportDefs.h"

namespace umbra {

class Clock {
 public:
  virtual ~Clock() = default;
  // Blocks (or advances virtual time) for the given microseconds.
  virtual status_t Snooze(bigtime_t microseconds) = 0;
  // Microseconds since the last user input.
  virtual bigtime_t IdleTime() = 0;
  // Microseconds on the wall clock (or the virtual one).
  virtual bigtime_t RealTimeClockUsecs() = 0;
  // Whole seconds of calendar time, what time(NULL) gives; modules seed their
  // random numbers from it, so an offline run can make it repeatable.
  virtual int64 CalendarSeconds();
};

// The clock in use: the real clock until the host installs another.
Clock& clock();

}  // namespace umbra
