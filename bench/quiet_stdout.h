// Standard output sent to /dev/null while one lives: modules that print a
// line per Draw (Fringe) would otherwise mix into the benchmark's report,
// which goes to standard output too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace umbra::bench {

class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    fSaved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(fSaved, 1);
    close(fSaved);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int fSaved;
};

}  // namespace umbra::bench
