#include <cstdio>

#include "commands/Commands.h"
#include "plugin/ModuleLookup.h"
#include "plugin/ModuleProbe.h"

namespace umbra {

int list_command() {
  const std::vector<ModuleFile> modules = all_modules();
  int status = 0;
  for (const ModuleFile& module : modules) {
    // Each tried in a process of its own: one that is broken, crashes,
    // exits or hangs is reported in a line, and the others are still listed.
    const ProbeResult probe = probe_module(module);
    if (probe.ok()) {
      std::printf("%s\t%s\trandomizable=%s\n", module.name.c_str(), module.file.c_str(),
                  probe.randomizable ? "yes" : "no");
    } else {
      std::fflush(stdout);
      std::fprintf(stderr, "umbra: %s\n", probe.error.c_str());
      status = 1;
    }
  }
  if (modules.empty()) {
    std::string folders;
    for (const auto& folder : module_folders()) folders += (folders.empty() ? "" : ", ") + folder.string();
    std::fprintf(stderr, "umbra: no modules found (looked in: %s)\n", folders.c_str());
  }
  std::fflush(stdout);
  return status;
}

}  // namespace umbra
