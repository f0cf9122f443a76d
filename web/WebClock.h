// The clock behind snooze, idle_time and real_time_clock_usecs on the page.
//
// snooze suspends the module's fiber until its time has come, so that the
// browser and the other modules run meanwhile; idle_time counts from the
// page's last pointer or key event, or from the module's last restart, which
// the module sees as user input so that a long Draw ends early.
#pragma once

#include "Clock.h"

namespace umbra::web {

class WebClock : public Clock {
 public:
  status_t Snooze(bigtime_t microseconds) override;
  bigtime_t IdleTime() override;
  bigtime_t RealTimeClockUsecs() override;

  // The page saw a pointer or key event.
  void NoteInput();

 private:
  bigtime_t fLastInput = 0;  // page start
};

}  // namespace umbra::web
