// The range checks of settings: --set values refused before anything runs,
// stored values out of range reported and left to the module's defaults.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Message.h"
#include "settings/SettingsDescription.h"

namespace umbra {

// Checks "KEY[:TYPE]=VALUE" arguments as apply_settings reads them (which
// see), and then each value against the key's range or choices; a value
// outside them is a usage error whose one line names the range. A type
// forced other than the key's is refused unless `allowForcedType` (trace
// and render, to try mistyped records); such a value has no range.
void check_settings(const std::vector<std::string>& arguments, const BMessage& defaults,
                    const SettingsDescription& description, const std::string& module, bool allowForcedType);

// Removes from `record` (a stored record, read from `storeFile`) every
// field whose value lies outside its key's range, so that the module uses
// its default there, and returns one line per field removed:
// "<file>:<line>: <key> of <module> must be …, not …; the default is used".
std::vector<std::string> drop_out_of_range(const SettingsDescription& description,
                                           const std::filesystem::path& storeFile, const std::string& module,
                                           BMessage* record);

}  // namespace umbra
