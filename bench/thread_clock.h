// The calling thread's CPU time in seconds: what a benchmark that times
// part of each iteration itself reports, so that waiting for a processor
// on the shared machine does not count.
#pragma once

#include <ctime>

namespace umbra::bench {

inline double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace umbra::bench
