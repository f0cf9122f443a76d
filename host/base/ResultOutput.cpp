/*
 * Points descriptor 1 at standard error while a guard lives and publishes the saved stream through
 * gResult; a nested guard changes nothing.
 */
#include "base/ResultOutput.h"

#include <fcntl.h>
#include <unistd.h>

namespace umbra {

namespace {
FILE* gResult = nullptr;
}  // namespace

FILE* result_output() { return gResult ? gResult : stdout; }

ModuleOutputToStderr::ModuleOutputToStderr() {
  if (gResult) return;  // already diverted
  // Text already buffered must leave before descriptor 1 changes, or it lands on standard error.
  std::fflush(stdout);
  fSaved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fSaved < 0) return;
  fResult = fdopen(fSaved, "w");
  if (!fResult || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    if (fResult) std::fclose(fResult);
    else close(fSaved);
    fResult = nullptr;
    fSaved = -1;
    return;
  }
  gResult = fResult;
}

ModuleOutputToStderr::~ModuleOutputToStderr() {
  if (!fResult) return;
  std::fflush(stdout);
  std::fflush(fResult);
  dup2(fSaved, STDOUT_FILENO);
  gResult = nullptr;
  std::fclose(fResult);
}

}  // namespace umbra
