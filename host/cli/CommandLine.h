// The `umbra` command line: parses it and runs the subcommand it names.
#pragma once

namespace umbra {

// Returns the exit status: 0 done, 1 failed, 2 usage error (one line and
// the usage on standard error; nothing run, nothing written).
int run_command_line(int argc, char** argv);

}  // namespace umbra
