// The clock of offline runs: time moves only when a module snoozes or the
// host starts the next Draw, so output is the same on every machine.
#pragma once

#include <functional>
#include <vector>

#include "Clock.h"
#include "SupportDefs.h"

namespace umbra {

class VirtualClock : public Clock {
 public:
  // Time 0; the user has been idle for 600 s.
  VirtualClock();

  status_t Snooze(bigtime_t microseconds) override;
  bigtime_t IdleTime() override;
  bigtime_t RealTimeClockUsecs() override { return fNow; }
  // The calendar time modules seed from: the real one until set, so that a
  // run given a seed can fix it and repeat exactly.
  int64 CalendarSeconds() override;
  void SetCalendarSeconds(int64 seconds) { fCalendar = seconds; fCalendarSet = true; }

  bigtime_t Now() const { return fNow; }
  // Moves time forward to t (never back), reaching the inputs on the way.
  void AdvanceTo(bigtime_t t);
  // A simulated user input at time t (microseconds).
  void AddInput(bigtime_t t);
  // Called whenever time moves, with the old and the new time, before the
  // inputs of the new time are reached. Render samples frames here.
  void SetObserver(std::function<void(bigtime_t from, bigtime_t to)> observer) {
    fObserver = std::move(observer);
  }

 private:
  void Move(bigtime_t to);

  bigtime_t fNow = 0;
  int64 fCalendar = 0;
  bool fCalendarSet = false;
  bigtime_t fLastInput;
  std::vector<bigtime_t> fInputs;  // not yet reached, ascending
  std::function<void(bigtime_t, bigtime_t)> fObserver;
};

}  // namespace umbra
