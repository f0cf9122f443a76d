/*
 * Keeps simulated time as a plain number that Snooze and AdvanceTo push forward. Both go through
 * Move, which tells the observer, sets the new time and then consumes the inputs now due. IdleTime
 * follows from the last input consumed.
 */
#include "run/VirtualClock.h"

#include <algorithm>

#include "Trace.h"

namespace umbra {

namespace {
constexpr bigtime_t kInitialIdle = 600 * 1000000LL;
}

VirtualClock::VirtualClock() : fLastInput(-kInitialIdle) {}

status_t VirtualClock::Snooze(bigtime_t microseconds) {
  if (trace::active()) trace::line("snooze %lld", static_cast<long long>(microseconds));
  // A negative snooze counts as zero, yet still reaches inputs already due.
  Move(fNow + std::max<bigtime_t>(microseconds, 0));
  return B_OK;
}

int64 VirtualClock::CalendarSeconds() {
  return fCalendarSet ? fCalendar : Clock::CalendarSeconds();
}

bigtime_t VirtualClock::IdleTime() { return fNow - fLastInput; }

void VirtualClock::AdvanceTo(bigtime_t t) {
  if (t < fNow) t = fNow;
  Move(t);
}

void VirtualClock::AddInput(bigtime_t t) {
  // Reached the next time the clock moves (or is advanced to the present).
  fInputs.insert(std::upper_bound(fInputs.begin(), fInputs.end(), t), t);
}

void VirtualClock::Move(bigtime_t to) {
  const bigtime_t from = fNow;
  // Runs while fNow is still the old time, before anything is drawn at the new one.
  if (fObserver && to != from) fObserver(from, to);
  fNow = to;
  size_t reached = 0;
  // The last input reached wins: moving to 100 past inputs at 30 and 80 leaves an idle time of 20.
  while (reached < fInputs.size() && fInputs[reached] <= fNow) {
    fLastInput = fInputs[reached];
    ++reached;
    if (trace::active()) trace::line("input");
  }
  fInputs.erase(fInputs.begin(), fInputs.begin() + static_cast<std::ptrdiff_t>(reached));
}

}  // namespace umbra
