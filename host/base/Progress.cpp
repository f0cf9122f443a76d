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

Progress::Progress(std::string what, int64 total)
    : fWhat(std::move(what)), fTotal(total), fShown(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  if (fShown && fDrawnOnce) std::fprintf(stderr, "\r\033[K");
}

void Progress::Update(int64 done) {
  if (!fShown) return;
  const bigtime_t now = now_usecs();
  if (fDrawnOnce && done < fTotal && now - fLastDrawn < kRedrawInterval) return;
  fLastDrawn = now;
  fDrawnOnce = true;
  const int percent = fTotal > 0 ? static_cast<int>(done * 100 / fTotal) : 100;
  std::fprintf(stderr, "\r%s: frame %" PRId64 " of %" PRId64 " (%d%%)\033[K", fWhat.c_str(), done, fTotal,
               percent);
  std::fflush(stderr);
}

}  // namespace umbra
