// The command line of the live commands (run, config, panel), added to the
// `umbra` program's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/PanelCommand.h"
#include "commands/RunCommand.h"

namespace CLI {
class App;
}

namespace umbra {

extern const char* const kRunUsage;
extern const char* const kConfigUsage;
extern const char* const kPanelUsage;

class LiveCommandLine {
 public:
  // Adds the subcommands to the program's parser.
  explicit LiveCommandLine(CLI::App& app);

  // The usage line of the live command that was parsed, or nullptr.
  const char* Usage() const;
  // True when one of the live commands was given.
  bool Given() const;
  // Runs the command that was given, once the parse is done.
  int Run();

 private:
  CLI::App* fRun;
  CLI::App* fConfig;
  CLI::App* fPanel;
  RunOptions fRunOptions;
  PanelOptions fPanelOptions;
  ConfigOptions fConfigOptions;
  std::string fRunSize = "640x480";
  std::string fPanelSize;
  std::string fConfigSize;
  std::optional<std::string> fWindowId;
  std::optional<std::string> fScreen;
  std::string fOut;
};

}  // namespace umbra
