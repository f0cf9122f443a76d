/*
 * Prints the line "umbra " plus the version to result_output() and ends with status 0; it takes no
 * options, and the CommandInfo at the end registers it.
 */
#include <cstdio>

#include "base/ResultOutput.h"
#include "base/Version.h"
#include "commands/Command.h"

namespace umbra {

namespace {

class VersionCommand final : public Command {
 public:
  void Options(OptionList&) override {}
  int Run() override {
    std::fprintf(result_output(), "umbra %s\n", umbra_version());
    return 0;
  }
};

}  // namespace

extern const CommandInfo kVersionCommand{"version", "the version of umbra (as umbra --version)", "umbra version",
                                         true, make_command<VersionCommand>};

}  // namespace umbra
