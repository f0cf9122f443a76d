/*
 * Redraws one status line in place on standard error and estimates the time left from the average
 * speed so far. The constructor decides once whether standard error is a terminal; if it is not,
 * Update and the destructor write nothing.
 */
#include "base/Progress.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>

namespace umbra {

namespace {

constexpr bigtime_t kRedrawInterval = 200000;

bigtime_t now_usecs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Assumes the average pace holds: 30 of 120 frames in 3 s leave 90 at 0.1 s each, so "about 9 s
// left"; 125 s reads "2 min 05 s".
std::string time_left_text(bigtime_t elapsed, int64 done, int64 total) {
  if (done <= 0 || done >= total || elapsed < 1000000) return "";
  const double left = static_cast<double>(elapsed) * static_cast<double>(total - done) / static_cast<double>(done);
  const int64 seconds = static_cast<int64>(left / 1e6 + 0.5);
  char text[64];
  if (seconds < 60)
    std::snprintf(text, sizeof text, ", about %" PRId64 " s left", seconds);
  else if (seconds < 3600)
    std::snprintf(text, sizeof text, ", about %" PRId64 " min %02" PRId64 " s left", seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, ", about %" PRId64 " h %02" PRId64 " min left", seconds / 3600,
                  seconds / 60 % 60);
  return text;
}

Progress::Progress(std::string what, int64 total)
    : fWhat(std::move(what)), fTotal(total), fShown(isatty(STDERR_FILENO) == 1), fStarted(now_usecs()) {}

Progress::~Progress() {
  if (fShown && fDrawnOnce) std::fprintf(stderr, "\r\033[K");
}

void Progress::Update(int64 done) {
  if (!fShown) return;
  const bigtime_t now = now_usecs();
  // The last frame skips the interval, so the line can end on 100%.
  if (fDrawnOnce && done < fTotal && now - fLastDrawn < kRedrawInterval) return;
  fLastDrawn = now;
  fDrawnOnce = true;
  // A total of zero counts as complete, which avoids dividing by it.
  const int percent = fTotal > 0 ? static_cast<int>(done * 100 / fTotal) : 100;
  std::fprintf(stderr, "\r%s: frame %" PRId64 " of %" PRId64 " (%d%%%s)\033[K", fWhat.c_str(), done, fTotal,
               percent, time_left_text(now - fStarted, done, fTotal).c_str());
  std::fflush(stderr);
}

}  // namespace umbra
