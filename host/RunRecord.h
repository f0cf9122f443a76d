// The settings record a module is built from.
#pragma once

#include <string>
#include <vector>

#include "Message.h"
#include "Plugin.h"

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
// `defaults` (see apply_settings). Until the settings store takes part, a
// stored base is an empty record too.
BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const std::vector<std::string>& sets);

}  // namespace umbra
