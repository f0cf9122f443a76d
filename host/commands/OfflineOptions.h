// What `trace` and `render` share: a module on a view on the virtual clock,
// and the options that set it up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "SupportDefs.h"
#include "base/ViewSize.h"
#include "commands/Command.h"
#include "run/OfflineRun.h"

namespace umbra {

struct OfflineOptions {
  std::string module;
  ViewSize size;
  std::optional<uint32> seed;
  bool preview = false;
  std::vector<std::string> sets;
  std::vector<bigtime_t> inputs;  // µs of virtual time
  std::optional<std::filesystem::path> screen;
};

// The run's screen and setup from the options: the --screen picture read
// (a HostError when it cannot be), the rest as given.
class OfflineScene {
 public:
  explicit OfflineScene(const OfflineOptions& options);
  const OfflineRunSetup& setup() const { return fSetup; }

 private:
  std::optional<Canvas> fScreen;
  OfflineRunSetup fSetup;
};

// The options as given, until Finish checks them into OfflineOptions.
class OfflineArguments {
 public:
  void Declare(OptionList& options, OfflineOptions* into);
  // Throws a usage error for a bad size or input time.
  void Finish(OfflineOptions* into) const;

 private:
  std::string fSize = "640x480";
  std::vector<std::string> fInputs;
  std::optional<std::string> fScreen;
};

}  // namespace umbra
