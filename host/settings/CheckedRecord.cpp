/*
 * Holds settings against their module's description, in two ways. Arguments are applied to
 * throwaway records and the first bad one throws, so the caller's data stays as it was. A stored
 * record is instead changed in place: each bad field is taken out and reported with its line,
 * which is found by parsing the store file again.
 */
#include "settings/CheckedRecord.h"

#include <fstream>
#include <sstream>

#include <toml++/toml.h>

#include "base/HostError.h"
#include "settings/SettingArgument.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// The line of the stored value of `name`, 0 when it cannot be found.
int64_t stored_line(const fs::path& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    const toml::table root = toml::parse(text.str(), file.string());
    const toml::array* fields = root["field"].as_array();
    if (!fields) return 0;
    for (const toml::node& item : *fields) {
      const toml::table* t = item.as_table();
      if (!t || t->get_as<std::string>("name") == nullptr || t->get_as<std::string>("name")->get() != name)
        continue;
      const toml::node* value = t->get("value");
      // A field without a value is reported at the line of its own table.
      return static_cast<int64_t>((value ? value->source() : t->source()).begin.line);
    }
  } catch (const toml::parse_error&) {
  }
  return 0;
}

}  // namespace

void check_settings(const std::vector<std::string>& arguments, const BMessage& defaults,
                    const SettingsDescription& description, const std::string& module, bool allowForcedType) {
  // Parse and type errors first, in apply_settings' own words.
  BMessage scratch;
  // Applies the whole list once for its errors alone; the result is thrown away.
  apply_settings(arguments, defaults, module, &scratch);
  for (const std::string& argument : arguments) {
    const std::string key = argument.substr(0, argument.find_first_of(":="));
    const KeyDescription* described = description.Find(key);
    // A key with no description has no range to check.
    if (!described) continue;
    const size_t colon = argument.find(':');
    // A colon names a type only before the equals sign; in "a=b:c" it belongs to the value. For
    // "speed:float=2" the colon is at 5 and the sign at 11, so the 5 characters from 6 on are
    // "float".
    if (!allowForcedType && colon != std::string::npos && colon < argument.find('=')) {
      const std::string type = argument.substr(colon + 1, argument.find('=') - colon - 1);
      if (type != described->type)
        throw usage_error("--set " + argument + ": " + key + " of " + module + " is " + described->type +
                          "; only trace and render take another type");
    }
    // Each value on its own: every one given must lie in the range.
    BMessage last;
    apply_settings({argument}, defaults, module, &last);
    const std::string problem = check_value(*described, last, module);
    if (!problem.empty()) throw usage_error("--set " + argument + ": " + problem);
  }
}

std::vector<std::string> drop_out_of_range(const SettingsDescription& description, const fs::path& storeFile,
                                           const std::string& module, BMessage* record) {
  std::vector<std::string> lines;
  for (const KeyDescription& key : description.keys) {
    const std::string problem = check_value(key, *record, module);
    if (problem.empty()) continue;
    const int64_t line = stored_line(storeFile, key.name);
    lines.push_back(storeFile.string() + ":" + std::to_string(line) + ": " + problem + "; the default is used");
    // Only the record in memory changes, not the file, and fields the description does not know
    // are left alone.
    record->RemoveName(key.name.c_str());
  }
  return lines;
}

}  // namespace umbra
