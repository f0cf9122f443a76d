// The wall clock, with idle time counted from the last input the host saw.
#pragma once

#include "Clock.h"

namespace umbra {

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
