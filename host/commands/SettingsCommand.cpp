#include <cstdio>

#include "base/HostError.h"
#include "base/ResultOutput.h"
#include "commands/Command.h"
#include "commands/RunRecord.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"
#include "settings/CheckedRecord.h"
#include "settings/RecordFormat.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsDescription.h"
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

// The lines --describe adds below a key's "name type value" line, each
// indented so that a script reading the fields can skip them.
void print_description(const KeyDescription& key) {
  std::FILE* out = result_output();
  if (!key.label.empty()) std::fprintf(out, "  label: %s\n", key.label.c_str());
  if (!key.meaning.empty()) std::fprintf(out, "  meaning: %s\n", key.meaning.c_str());
  if (!key.unit.empty()) std::fprintf(out, "  unit: %s\n", key.unit.c_str());
  if (!key.choices.empty()) {
    std::fprintf(out, "  choices:");
    for (size_t i = 0; i < key.choices.size(); ++i)
      std::fprintf(out, "%s %d = %s", i ? "," : "", static_cast<int>(key.choices[i].value), key.choices[i].name.c_str());
    std::fprintf(out, "\n");
  } else if (const std::string range = range_text(key); !range.empty()) {
    std::fprintf(out, "  range: %s\n", range.c_str());
  }
  if (!key.used) std::fprintf(out, "  unused: the module saves it but never reads it\n");
}

// `umbra settings MODULE [--set KEY=VALUE]... | [--reset]`: the module's
// record as the store keeps it (its defaults where it keeps none), one
// field a line in the form --set takes back; --set changes the stored
// record (typed like --set of a run, checked against the key's range, no
// other type than the key's), --reset deletes it; --describe adds what each
// key means.
int settings_command(const std::string& module, const std::vector<std::string>& sets, bool reset, bool describe) {
  if (reset && !sets.empty()) throw usage_error("--set and --reset exclude each other");
  const LoadedModule loaded = load_module(module, RecordBase::kEmpty);
  const Plugin* plugin = loaded.plugin.get();
  const BMessage& defaults = loaded.defaults;
  const SettingsDescription& description = loaded.description;
  const SettingsStore store(default_config_dir());
  std::string error;

  if (reset && !store.Reset(plugin->name(), &error)) throw failure(error);
  if (!sets.empty()) {
    // Checked before the store is touched: a bad value changes nothing.
    check_settings(sets, defaults, description, plugin->name(), false);
    if (!store.Update(plugin->name(),
                      [&](BMessage& stored) { apply_settings(sets, defaults, plugin->name(), &stored); }, &error))
      throw failure("cannot store the settings of " + plugin->name() + ": " + error);
  }

  StoredRecord stored = load_stored_record(store, plugin->name());
  if (!stored.keep) throw failure(stored.problem + " (the file is left as it is)");
  // What a run would use: a stored value out of range gives way to the default.
  for (const std::string& line : drop_out_of_range(description, store.PathFor(plugin->name()), plugin->name(), &stored.record))
    std::fprintf(stderr, "umbra: %s\n", line.c_str());
  if (describe && description.missing) std::fprintf(stderr, "umbra: %s\n", description.problems.front().c_str());
  const BMessage shown = shown_record(defaults, stored.record);
  const std::vector<std::string> lines = format_settable_record(shown);
  for (const std::string& line : lines) {
    std::fprintf(result_output(), "%s\n", line.c_str());
    if (!describe) continue;
    if (const KeyDescription* key = description.Find(line.substr(0, line.find(' ')))) print_description(*key);
  }
  return 0;
}

class SettingsCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    options.Argument("MODULE", &fModule, "module name, or path to a plug-in file", true);
    options.Texts("--set", &fSets, "store KEY=VALUE or KEY:TYPE=VALUE; repeatable (default: none)");
    options.Flag("--reset", &fReset, "delete the stored record: back to the defaults (default off)");
    options.Flag("--describe", &fDescribe,
                 "below each key, its label, meaning, unit and range or choices (default off)");
  }
  int Run() override { return settings_command(fModule, fSets, fReset, fDescribe); }

 private:
  std::string fModule;
  std::vector<std::string> fSets;
  bool fReset = false;
  bool fDescribe = false;
};

}  // namespace

extern const CommandInfo kSettingsCommand{"settings", "a module's settings, one \"name type value\" a line",
                                          "umbra settings MODULE [--set KEY=VALUE]... [--reset] [--describe]", true,
                                          make_command<SettingsCommand>};

}  // namespace umbra
