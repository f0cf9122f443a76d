#include "commands/RunRecord.h"

#include <cstdio>

#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsStore.h"
#include "settings/StoredRecord.h"
#include "run/TraceMute.h"

namespace umbra {

BMessage default_record(const Plugin& plugin) {
  TraceMute mute;
  ModuleInstance instance(plugin, BMessage());
  return instance.Save();
}

BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const std::vector<std::string>& sets, bool* storable) {
  BMessage record;
  bool keep = true;
  if (base == RecordBase::kStored) {
    StoredRecord stored = load_stored_record(SettingsStore(default_config_dir()), plugin.name());
    if (!stored.keep) {
      std::fflush(stdout);
      std::fprintf(stderr, "umbra: %s; %s runs from its defaults and the file is left as it is\n",
                   stored.problem.c_str(), plugin.name().c_str());
    }
    keep = stored.keep;
    record = std::move(stored.record);
  }
  apply_settings(sets, defaults, plugin.name(), &record);
  if (storable) *storable = keep;
  return record;
}

LoadedModule load_module(const std::string& module, RecordBase base, const std::vector<std::string>& sets) {
  LoadedModule loaded;
  const ModuleFile file = find_module(module);
  loaded.plugin = Plugin::Load(file.file, file.name);
  loaded.defaults = default_record(*loaded.plugin);
  loaded.record = build_run_record(*loaded.plugin, base, loaded.defaults, sets, &loaded.storable);
  return loaded;
}

}  // namespace umbra
