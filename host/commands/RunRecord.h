// The settings record a module is built from, and the module loaded with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "plugin/Plugin.h"
#include "settings/SettingsDescription.h"

namespace umbra {

// What the module writes when it saves its defaults: a separate instance
// built from an empty record, then SaveState. Not logged, so a trace never
// shows it.
BMessage default_record(const Plugin& plugin);

// The description beside the plug-in file, or the defaults' types.
SettingsDescription module_description(const Plugin& plugin, const BMessage& defaults);

// The --set values of a run checked as build_run_record checks them, before
// anything runs: a usage error names the first bad one.
void check_run_settings(const Plugin& plugin, const BMessage& defaults, const std::vector<std::string>& sets);

// Where the record of a run starts from.
enum class RecordBase {
  kEmpty,   // `trace`: always the module's own defaults
  kStored,  // `run` and `render`: the record the settings store keeps
};

// The record for a run: the base, plus the --set values, typed from
// `defaults` (see apply_settings) and checked against the module's
// description (a value out of range is a usage error; a type may be
// forced, to try a mistyped record). A stored value out of range is
// reported with its file and line on standard error and left out, so that
// the module uses its default. A stored record that cannot be used (a
// file that does not parse) is reported in one line on standard error, and
// the module runs from its defaults; `storable` then says false, so that the
// run leaves the file as it is.
BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const std::vector<std::string>& sets, bool* storable = nullptr);
// As above, with the module's description already read (and its problems
// said).
BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const SettingsDescription& description, const std::vector<std::string>& sets,
                          bool* storable = nullptr);

// A module found (by name or path), loaded, and given the record of a run:
// the steps every command that runs one module takes first.
struct LoadedModule {
  std::unique_ptr<Plugin> plugin;
  BMessage defaults;
  SettingsDescription description;  // read once, its problems said once
  BMessage record;
  bool storable = true;  // see build_run_record
};

LoadedModule load_module(const std::string& module, RecordBase base, const std::vector<std::string>& sets = {});

}  // namespace umbra
