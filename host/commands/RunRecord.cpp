#include "commands/RunRecord.h"

#include <cstdio>

#include "plugin/ModuleInstance.h"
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

}  // namespace umbra
