// Shared pieces of the erase tests: trace lines as the view writes them,
// seeds that make the effects' random choices known, and a clock whose
// answers a test scripts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "SupportDefs.h"
#include "erase_effects.h"

namespace umbra::test {

inline std::string fmt(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}

inline std::string line_call(float x0, float y0, float x1, float y1) {
  return "line " + fmt(x0) + " " + fmt(y0) + " " + fmt(x1) + " " + fmt(y1) + " high";
}

inline std::string arc_call(float cx, float cy, float r, float start, float span) {
  return "fillarc " + fmt(cx) + " " + fmt(cy) + " " + fmt(r) + " " + fmt(r) + " " + fmt(start) +
         " " + fmt(span) + " high";
}

inline std::string rect_call(float l, float t, float r, float b, const char* pattern = "high") {
  return "fillrect " + fmt(l) + " " + fmt(t) + " " + fmt(r) + " " + fmt(b) + " " + pattern;
}

inline bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The lines that draw (not sync, snooze or input).
inline std::vector<std::string> drawing_lines(const std::vector<std::string>& trace) {
  std::vector<std::string> out;
  for (const auto& l : trace)
    if (l != "sync" && l != "input" && !starts_with(l, "snooze")) out.push_back(l);
  return out;
}

inline int count_prefix(const std::vector<std::string>& trace, const char* prefix) {
  int n = 0;
  for (const auto& l : trace) n += starts_with(l, prefix) ? 1 : 0;
  return n;
}

// The first seed from 1 on for which `choices` (drawing from random()) holds.
inline unsigned seed_where(const std::function<bool()>& choices) {
  for (unsigned seed = 1;; ++seed) {
    srandom(seed);
    if (choices()) return seed;
  }
}

// The first seed whose first two draws have the given low bits.
inline unsigned seed_with_bits(bool first, bool second) {
  return seed_where([&] {
    const bool a = (random() & 1) == 1;
    const bool b = (random() & 1) == 1;
    return a == first && b == second;
  });
}

// A clock whose idle time drops below the first reading from the second
// reading on (input arrived at once), or never; its snooze returns a chosen
// status without taking time.
class ScriptedClock : public Clock {
 public:
  ScriptedClock(bool input_after_first_reading, status_t snooze_status)
      : fInput(input_after_first_reading), fSnoozeStatus(snooze_status) {}
  status_t Snooze(bigtime_t microseconds) override {
    fSnoozes.push_back(microseconds);
    return fSnoozeStatus;
  }
  bigtime_t IdleTime() override { return (fInput && fReadings++ > 0) ? 0 : 1000000; }
  bigtime_t RealTimeClockUsecs() override { return 0; }
  const std::vector<bigtime_t>& Snoozes() const { return fSnoozes; }

 private:
  bool fInput;
  status_t fSnoozeStatus;
  int fReadings = 0;
  std::vector<bigtime_t> fSnoozes;
};

struct named_effect {
  const char* name;
  erase_effect effect;
};

// The nine effects in the order of the erase modes 0 to 8.
inline const std::vector<named_effect>& effects_by_mode() {
  static const std::vector<named_effect> all = {
      {"random_lines", random_lines}, {"venetian", venetian},
      {"triple_wipe", triple_wipe},   {"quad_wipe", quad_wipe},
      {"circle_wipe", circle_wipe},   {"three_circle_wipe", three_circle_wipe},
      {"squaretate", squaretate},     {"fizzle", fizzle},
      {"random_squares", random_squares},
  };
  return all;
}

}  // namespace umbra::test
