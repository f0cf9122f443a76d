// A progress line on standard error, shown only when that is a terminal so
// that logs and pipes stay clean.
#pragma once

#include <string>

#include "SupportDefs.h"

namespace umbra {

// ", about 12 s left" after `elapsed` µs for `done` of `total`, or "" while
// too little is done to tell (under a second, or nothing yet).
std::string time_left_text(bigtime_t elapsed, int64 done, int64 total);

class Progress {
 public:
  Progress(std::string what, int64 total);
  // Clears the line.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of the total; redrawn at most a few times a second.
  void Update(int64 done);

 private:
  std::string fWhat;
  int64 fTotal;
  bool fShown;
  bigtime_t fStarted;
  bigtime_t fLastDrawn = 0;
  bool fDrawnOnce = false;
};

}  // namespace umbra
