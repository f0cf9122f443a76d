#include <cstdio>

#include "commands/Command.h"
#include "base/ResultOutput.h"
#include "base/HostError.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"

namespace umbra {

namespace {

int list_command() {
  const std::vector<ModuleFile> modules = all_modules();
  int status = 0;
  for (const ModuleFile& module : modules) {
    try {
      const std::unique_ptr<Plugin> plugin = Plugin::Load(module.file, module.name);
      bool randomizable = false;
      {
        ModuleInstance instance(*plugin, BMessage());
        const BMessage info = instance.Info();
        if (info.FindBool("randomizable", &randomizable) != B_OK) randomizable = false;
      }
      std::fprintf(result_output(), "%s\t%s\trandomizable=%s\n", module.name.c_str(), module.file.c_str(),
                  randomizable ? "yes" : "no");
    } catch (const HostError& e) {
      // One broken plug-in does not hide the others.
      std::fflush(result_output());
      std::fprintf(stderr, "umbra: %s\n", e.what());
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
  void Options(OptionList&) override {}
  int Run() override { return list_command(); }
};

}  // namespace

extern const CommandSpec kListCommand{"list", "every module found, its file, and whether it is randomizable",
                                      "umbra list", true, make_command<ListCommand>};

}  // namespace umbra
