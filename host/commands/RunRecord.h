// The settings record a module is built from, and the module loaded with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "plugin/Plugin.h"

namespace umbra {

// What the module writes when it saves its defaults: a separate instance
// built from an empty record, then SaveState. Not logged, so a trace never
// shows it.
BMessage default_record(const Plugin& plugin);

// Where the record of a run starts from.
enum class RecordBase {
  kEmpty,   // `trace`: always the module's own defaults
  kStored,  // `run` and `render`: the record the settings store keeps
};

// The record for a run: the base, plus the --set values, typed from
// `defaults` (see apply_settings). A stored record that cannot be used (a
// file that does not parse) is reported in one line on standard error, and
// the module runs from its defaults; `storable` then says false, so that the
// run leaves the file as it is.
BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const std::vector<std::string>& sets, bool* storable = nullptr);

// A module found (by name or path), loaded, and given the record of a run:
// the steps every command that runs one module takes first.
struct LoadedModule {
  std::unique_ptr<Plugin> plugin;
  BMessage defaults;
  BMessage record;
  bool storable = true;  // see build_run_record
};

LoadedModule load_module(const std::string& module, RecordBase base, const std::vector<std::string>& sets = {});

}  // namespace umbra
