// A live run and the settings store: the record a module starts from. A
// run never writes the store back: what a module saves at its end may be
// derived from the view it had (a worm count from the window's width), and
// the store keeps only what the user chose.
#pragma once

#include <string>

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

}  // namespace umbra
