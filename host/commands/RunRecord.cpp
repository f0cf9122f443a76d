/*
 * Turns a module name or path into a loaded plug-in and the settings record it runs with. Data
 * flows one way: the plug-in yields its defaults, the defaults help read its description, and both
 * are used to check and type the --set values laid over the stored or empty base. Bad --set values
 * end the work with a usage error, while description and stored-record problems go to standard
 * error and the work goes on.
 */
#include "commands/RunRecord.h"

#include <cstdio>

#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "run/TraceMute.h"
#include "settings/CheckedRecord.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsStore.h"
#include "settings/StoredRecord.h"

namespace umbra {

BMessage default_record(const Plugin& plugin) {
  // Declared before the instance and so destroyed after it: the instance's construction, Save and
  // destruction all happen while the mute is in force.
  TraceMute mute;
  ModuleInstance instance(plugin, BMessage());
  return instance.Save();
}

SettingsDescription module_description(const Plugin& plugin, const BMessage& defaults) {
  SettingsDescription description = load_description(description_file(plugin.file()), defaults);
  // A module may ship no description; one that is there but cannot be used,
  // or an entry of it, is worth a line.
  if (!description.missing) {
    // Pushes out buffered standard output first, so that the messages follow it when both streams
    // share a terminal or file.
    std::fflush(stdout);
    for (const std::string& problem : description.problems) std::fprintf(stderr, "umbra: %s\n", problem.c_str());
  }
  return description;
}

void check_run_settings(const Plugin& plugin, const BMessage& defaults, const std::vector<std::string>& sets) {
  // Without --set the description is not even read, so its problems are not printed here.
  if (sets.empty()) return;
  check_settings(sets, defaults, module_description(plugin, defaults), plugin.name(), true);
}

BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const std::vector<std::string>& sets, bool* storable) {
  // Reads the description and prints its problems on each call; a caller that already holds one
  // uses the other overload, or they appear twice.
  return build_run_record(plugin, base, defaults, module_description(plugin, defaults), sets, storable);
}

BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const SettingsDescription& description, const std::vector<std::string>& sets,
                          bool* storable) {
  BMessage record;
  bool keep = true;
  // Comes before the store is read, so a bad --set value throws before any message about the
  // stored file.
  check_settings(sets, defaults, description, plugin.name(), true);
  if (base == RecordBase::kStored) {
    const SettingsStore store(default_config_dir());
    StoredRecord stored = load_stored_record(store, plugin.name());
    if (!stored.keep) {
      std::fflush(stdout);
      std::fprintf(stderr, "umbra: %s; %s runs from its defaults and the file is left as it is\n",
                   stored.problem.c_str(), plugin.name().c_str());
    }
    keep = stored.keep;
    record = std::move(stored.record);
    // Runs before the --set values go in, so it sees stored values only: one out of range is
    // reported even when --set then replaces it.
    for (const std::string& line : drop_out_of_range(description, store.PathFor(plugin.name()), plugin.name(), &record)) {
      std::fflush(stdout);
      std::fprintf(stderr, "umbra: %s\n", line.c_str());
    }
  }
  apply_settings(sets, defaults, plugin.name(), &record);
  // With kEmpty no file is read and this stays true.
  if (storable) *storable = keep;
  return record;
}

LoadedModule load_module(const std::string& module, RecordBase base, const std::vector<std::string>& sets) {
  LoadedModule loaded;
  const ModuleFile file = find_module(module);
  loaded.plugin = Plugin::Load(file.file, file.name);
  loaded.defaults = default_record(*loaded.plugin);
  loaded.description = module_description(*loaded.plugin, loaded.defaults);
  loaded.record =
      build_run_record(*loaded.plugin, base, loaded.defaults, loaded.description, sets, &loaded.storable);
  return loaded;
}

}  // namespace umbra
