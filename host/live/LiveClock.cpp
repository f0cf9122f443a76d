/*
 * Services the display from inside the module's own Snooze and IdleTime calls, on the thread that
 * makes them. The callback may itself end the run, so both look at fEnding again after servicing.
 */
#include "live/LiveClock.h"

#include <ctime>

namespace umbra {

LiveClock::LiveClock(std::function<void(bigtime_t, bool)> service) : fService(std::move(service)) {}

bigtime_t LiveClock::Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<bigtime_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void LiveClock::Service(bigtime_t wait, bool snoozing) {
  if (fInService || !fService) return;
  fInService = true;
  fService(wait, snoozing);
  fInService = false;
  fLastService = Now();
}

status_t LiveClock::Snooze(bigtime_t microseconds) {
  const bigtime_t deadline = Now() + (microseconds > 0 ? microseconds : 0);
  for (;;) {
    if (fEnding) return B_OK;
    const bigtime_t now = Now();
    if (now >= deadline) break;
    const bigtime_t wait = deadline - now < kSlice ? deadline - now : kSlice;
    // Within the callback Service returns at once, so the loop would spin without this plain
    // sleep.
    if (fInService || !fService) {
      fReal.Snooze(wait);
    } else {
      Service(wait, true);
    }
  }
  return B_OK;
}

bigtime_t LiveClock::IdleTime() {
  if (Now() - fLastService >= kPollInterval) Service(0, false);
  // Counts down from 0: -1, -2, -3.
  if (fEnding) return --fEndingIdle;
  return fReal.IdleTime();
}

void LiveClock::BeginEnding() {
  fReal.NoteUserInput();
  // A repeated call must not restart the countdown, or a reading could rise again.
  if (fEnding) return;
  fEnding = true;
  // Below any reading taken before (those are never negative).
  fEndingIdle = 0;
}

}  // namespace umbra
