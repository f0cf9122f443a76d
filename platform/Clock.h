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

// The clock in use; the real clock until the host installs another. Passing
// nullptr restores the real clock. The caller keeps ownership.
void set_clock(Clock* clock);
Clock& clock();

// The wall clock with idle time counted from the last note_user_input call.
class RealClock : public Clock {
 public:
  RealClock();
  status_t Snooze(bigtime_t microseconds) override;
  bigtime_t IdleTime() override;
  bigtime_t RealTimeClockUsecs() override;
  // Called by the host when it sees input.
  void NoteUserInput();

 private:
  bigtime_t fLastInput;
};

}  // namespace umbra
