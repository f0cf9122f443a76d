/*
 * Routes the global time calls to the installed Clock, or to a RealClock over the system clocks
 * when none is installed.
 */
#include "Clock.h"

#include <cerrno>
#include <ctime>

#include "OS.h"
#include "private/HostHooks.h"
#include "private/RealClock.h"

namespace umbra {

namespace {

// Monotonic, so that setting the system date cannot distort idle times.
bigtime_t monotonic_usecs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<bigtime_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Built on first call, so its idle time counts from then until input is noted.
RealClock& real_clock() {
  static RealClock instance;
  return instance;
}

Clock* g_clock = nullptr;

}  // namespace

RealClock::RealClock() : fLastInput(monotonic_usecs()) {}

status_t RealClock::Snooze(bigtime_t microseconds) {
  if (microseconds <= 0) return B_OK;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(microseconds / 1000000);
  // 2500000 microseconds give 2 s and 500000000 ns, keeping tv_nsec under a full second as
  // nanosleep requires.
  ts.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
  // An interrupting signal leaves the remainder in ts, so the retry sleeps only what is left.
  while (nanosleep(&ts, &ts) != 0) {
    if (errno != EINTR) return B_ERROR;
  }
  return B_OK;
}

bigtime_t RealClock::IdleTime() { return monotonic_usecs() - fLastInput; }

bigtime_t RealClock::RealTimeClockUsecs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<bigtime_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void RealClock::NoteUserInput() { fLastInput = monotonic_usecs(); }

int64 Clock::CalendarSeconds() { return static_cast<int64>(time(nullptr)); }

// Stores the pointer without owning it; null brings the real clock back.
void set_clock(Clock* c) { g_clock = c; }

Clock& clock() { return g_clock ? *g_clock : real_clock(); }

}  // namespace umbra

status_t snooze(bigtime_t microseconds) { return umbra::clock().Snooze(microseconds); }
bigtime_t idle_time() { return umbra::clock().IdleTime(); }
bigtime_t real_time_clock_usecs() { return umbra::clock().RealTimeClockUsecs(); }
