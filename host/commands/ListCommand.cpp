#include <cstdio>

#include "base/HostError.h"
#include "base/ResultOutput.h"
#include "commands/Command.h"
#include "commands/NameListing.h"
#include "plugin/ModuleLookup.h"
#include "plugin/ModuleProbe.h"

namespace umbra {

namespace {

int list_command(const NameListing& listing) {
  const std::vector<ModuleFile> modules = all_modules();
  int status = 0;
  // Each tried in a process of its own: one that is broken, crashes, exits
  // or hangs is reported in a line, and the others are still listed.
  for (const ProbeResult& probe : probe_modules(modules)) {
    const ModuleFile& module = probe.module;
    if (probe.ok() && listing.Wanted()) {
      listing.Print(module.name);
    } else if (probe.ok()) {
      std::fprintf(result_output(), "%s\t%s\trandomizable=%s\n", module.name.c_str(), module.file.c_str(),
                  probe.randomizable ? "yes" : "no");
    } else {
      std::fflush(result_output());
      std::fprintf(stderr, "umbra: %s\n", probe.Report().c_str());
      status = 1;
    }
  }
  if (modules.empty()) {
    std::fprintf(stderr, "umbra: no modules found (looked in: %s)\n", module_folders_text().c_str());
  }
  return status;
}

class ListCommand final : public Command {
 public:
  void Options(OptionList& options) override { fListing.Options(options); }
  int Run() override { return list_command(fListing); }

 private:
  NameListing fListing;
};

}  // namespace

extern const CommandInfo kListCommand{"list", "every module found, its file, and whether it is randomizable",
                                      "umbra list [--names [-z]]", true, make_command<ListCommand>};

}  // namespace umbra
