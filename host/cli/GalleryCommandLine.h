// The command line of `umbra gallery`, added to the `umbra` program's own.
#pragma once

#include <string>

#include "commands/GalleryCommand.h"

namespace CLI {
class App;
}

namespace umbra {

extern const char* const kGalleryUsage;

class GalleryCommandLine {
 public:
  // Adds the subcommand to the program's parser.
  explicit GalleryCommandLine(CLI::App& app);

  // The usage line when the gallery command was parsed, else nullptr.
  const char* Usage() const;
  bool Given() const;
  // Runs it, once the parse is done.
  int Run();

 private:
  CLI::App* fGallery;
  std::string fDir;
  GalleryOptions fOptions;
};

}  // namespace umbra
