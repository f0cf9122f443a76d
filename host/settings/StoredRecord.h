// A live run and the settings store: the record a module starts from, and
// what is kept when the run ends.
#pragma once

#include <string>
#include <vector>

#include "Message.h"
#include "settings/SettingsStore.h"

namespace umbra {

struct StoredRecord {
  BMessage record;        // empty when there is none or it cannot be read
  bool keep = true;       // false when the file is damaged or unreadable: it stays as it is
  std::string problem;    // "<path>:<line>: <what>" when the file could not be used
};

StoredRecord load_stored_record(const SettingsStore& store, const std::string& module);

// Adds every value of the field `name` of `from` to `to`, under its name and
// type (nothing when `from` has no such field).
void copy_field(const BMessage& from, const char* name, BMessage* to);

// The keys that "KEY=VALUE" and "KEY:TYPE=VALUE" arguments name.
std::vector<std::string> set_keys(const std::vector<std::string>& sets);

// Stores what the module saved at the end of a run, except that the keys
// given with --set keep their stored value (or stay unstored): a value tried
// out for one run does not become the module's setting.
bool store_run_record(const SettingsStore& store, const std::string& module, const BMessage& saved,
                      const std::vector<std::string>& setKeys, std::string* error);

}  // namespace umbra
