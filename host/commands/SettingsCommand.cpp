#include <cstdio>

#include "commands/Commands.h"
#include "base/HostError.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"
#include "settings/RecordFormat.h"
#include "commands/RunRecord.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsStore.h"
#include "settings/StoredRecord.h"

namespace umbra {

namespace {

// The defaults, each replaced by the stored field of its name (whatever its
// type: a field stored mistyped on purpose shows as it is stored), then the
// stored fields the module does not save.
BMessage shown_record(const BMessage& defaults, const BMessage& stored) {
  BMessage shown;
  const char* name = nullptr;
  type_code type = 0;
  for (int32 i = 0; defaults.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
    type_code storedType = 0;
    copy_field(stored.GetInfo(name, &storedType) == B_OK ? stored : defaults, name, &shown);
  }
  for (int32 i = 0; stored.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
    type_code defaultType = 0;
    if (defaults.GetInfo(name, &defaultType) != B_OK) copy_field(stored, name, &shown);
  }
  return shown;
}

}  // namespace

int settings_command(const std::string& module, const std::vector<std::string>& sets, bool reset) {
  if (reset && !sets.empty()) throw usage_error("--set and --reset exclude each other");
  const ModuleFile file = find_module(module);
  const std::unique_ptr<Plugin> plugin = Plugin::Load(file.file, file.name);
  const BMessage defaults = default_record(*plugin);
  const SettingsStore store(default_config_dir());
  std::string error;

  if (reset && !store.Reset(plugin->name(), &error)) throw failure(error);
  if (!sets.empty()) {
    // Checked before the store is touched: a bad value changes nothing.
    BMessage checked;
    apply_settings(sets, defaults, plugin->name(), &checked);
    if (!store.Update(plugin->name(),
                      [&](BMessage& stored) { apply_settings(sets, defaults, plugin->name(), &stored); }, &error))
      throw failure("cannot store the settings of " + plugin->name() + ": " + error);
  }

  const StoredRecord stored = load_stored_record(store, plugin->name());
  if (!stored.keep) throw failure(stored.problem + " (the file is left as it is)");
  for (const std::string& line : format_record(shown_record(defaults, stored.record))) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace umbra
