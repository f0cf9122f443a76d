// Where a command writes its product (a listing, a path, a record), apart
// from what the modules print.
//
// Modules print on standard output as they please (Fringe logs its tick
// size). Only `trace` keeps that in its output, where it belongs to the
// record; every other command runs under a ModuleOutputToStderr, which sends
// file descriptor 1 to standard error for the modules and keeps the real
// standard output for the command's own result.
#pragma once

#include <cstdio>

namespace umbra {

// The real standard output: the saved one while a ModuleOutputToStderr is
// alive, else stdout.
FILE* result_output();

class ModuleOutputToStderr {
 public:
  // Where descriptor 1 or 2 cannot be duplicated, nothing is diverted.
  ModuleOutputToStderr();
  // Flushes both streams and puts descriptor 1 back.
  ~ModuleOutputToStderr();
  ModuleOutputToStderr(const ModuleOutputToStderr&) = delete;
  ModuleOutputToStderr& operator=(const ModuleOutputToStderr&) = delete;

 private:
  FILE* fResult = nullptr;
  int fSaved = -1;
};

}  // namespace umbra
