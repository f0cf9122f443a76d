// The clock of live runs: real time, with snooze and idle_time looking after
// the display while a module waits or paints for long, and a run that is
// ending seen by the module as the user's input.
#pragma once

#include <functional>

#include "Clock.h"
#include "SupportDefs.h"
#include "private/RealClock.h"

namespace umbra {

class LiveClock : public Clock {
 public:
  // `service(wait, snoozing)` lets the host handle its display's events and
  // show the picture, waiting at most `wait` µs for an event; `snoozing`
  // when the module waits (what it drew before may be shown), not when it
  // only reads the idle time in the midst of its drawing.
  explicit LiveClock(std::function<void(bigtime_t wait, bool snoozing)> service);

  // Sleeps in slices, servicing the display between them, so the window
  // stays responsive; returns at once while the run is ending.
  status_t Snooze(bigtime_t microseconds) override;
  // Services the display now and then (a module that paints for long polls
  // this), then reads the real idle time; while the run is ending, every
  // reading is lower than every earlier one, so that any idle mark a module
  // took shows input and long work stops early.
  bigtime_t IdleTime() override;
  bigtime_t RealTimeClockUsecs() override { return fReal.RealTimeClockUsecs(); }

  // Microseconds on a monotonic clock.
  static bigtime_t Now();

  void NoteUserInput() { fReal.NoteUserInput(); }
  // The run is ending: counts as user input from now on.
  void BeginEnding();
  // The next module's run starts: idle time is real time again.
  void EndEnding() { fEnding = false; }
  bool Ending() const { return fEnding; }

  // Longest sleep between two looks at the display.
  static constexpr bigtime_t kSlice = 20000;
  // idle_time services the display at most this often.
  static constexpr bigtime_t kPollInterval = 5000;

 private:
  void Service(bigtime_t wait, bool snoozing);

  RealClock fReal;
  std::function<void(bigtime_t, bool)> fService;
  bool fInService = false;
  bigtime_t fLastService = 0;
  bool fEnding = false;
  bigtime_t fEndingIdle = 0;
};

}  // namespace umbra
