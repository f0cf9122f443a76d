#include "base/ProgramPlace.h"
#include "base/TerminationSignals.h"
#include "cli/CommandLine.h"
#include "run/ModuleCall.h"

int main(int argc, char** argv) {
  umbra::take_program_name();
  // A module that crashes ends the program in one line naming it.
  umbra::report_module_crashes();
  // A closed pipe is a write error each command reports and cleans up
  // after, never the silent end of the program.
  umbra::ignore_broken_pipes();
  return umbra::run_command_line(argc, argv);
}

// Read by LeakSanitizer in sanitizer builds, ignored otherwise: the D-Bus
// connection that SDL's video layer opens lives as long as the process, by
// that library's design, and is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
