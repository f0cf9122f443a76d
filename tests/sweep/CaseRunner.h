// Runs sweep cases in child processes, so that a crash, a hang or a runaway
// allocation is that case's failure and the sweep goes on.
//
// Forking once per case would cost more than most cases do (much more
// under the sanitizers), so one child runs case after case and reports
// each as it begins; when it dies, the case it was in failed, and a new
// child takes up the rest. A failing case is run once more in a child of
// its own, so that what is reported is its own fault and not a left-over
// of the cases before it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plugin/Plugin.h"
#include "SweepCase.h"

namespace umbra::sweep {

struct CaseLimits {
  int seconds = 10;                        // wall-clock time of one case
  size_t memoryBytes = size_t{256} << 20;  // memory on top of what the sweep itself holds
  bool checkLeaks = false;                 // ask LeakSanitizer, every few cases
};

struct CaseResult {
  enum class Kind { kPassed, kExited, kSignal, kTimeout, kMemory, kLeak };
  Kind kind = Kind::kPassed;
  int code = 0;        // exit status or signal number
  std::string output;  // what the case wrote to standard error (sanitizer reports), cut short
  bool onlyAfterOthers = false;  // passed when run alone

  bool ok() const { return kind == Kind::kPassed; }
  std::string Describe() const;
};

// What one case does: construct the module from the case's record, run the
// case's frames on a view of its size on the virtual clock, stop, save,
// delete. Runs in the calling process.
void run_case_here(const Plugin& plugin, const SweepCase& c);

// Runs the cases (all of one plug-in, loaded by the caller) and returns one
// result per case, in order.
std::vector<CaseResult> run_cases(const Plugin& plugin, const std::vector<const SweepCase*>& cases,
                                  const CaseLimits& limits);

}  // namespace umbra::sweep
