/*
 * Looks up and loads a module, has a fresh instance save its defaults, and prints that record to
 * standard output, one formatted line at a time.
 */
#include <cstdio>

#include "Commands.h"
#include "ModuleLookup.h"
#include "Plugin.h"
#include "RecordFormat.h"
#include "RunRecord.h"

namespace umbra {

int settings_command(const std::string& module) {
  const ModuleFile file = find_module(module);
  const std::unique_ptr<Plugin> plugin = Plugin::Load(file.file, file.name);
  const BMessage defaults = default_record(*plugin);
  for (const std::string& line : format_record(defaults)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace umbra
