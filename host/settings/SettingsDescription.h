// What a module's settings mean: the description file kept beside its
// plug-in (Name.settings beside Name.so), read for `umbra settings
// --describe`, the editor, the manual, and the range checks of --set and of
// the store.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Message.h"

namespace umbra {

struct KeyChoice {
  int32 value = 0;
  std::string name;
};

struct KeyDescription {
  std::string name;
  std::string type;     // field_type_name of the module's default
  std::string label;    // empty without a description
  std::string meaning;  // one sentence; empty without a description
  std::string unit;     // empty when the value has none
  bool used = true;     // false: the module saves the key but never reads it
  std::optional<double> min, max;  // numbers only
  std::vector<KeyChoice> choices;  // int32 only; the value must be one of them
};

struct SettingsDescription {
  std::filesystem::path file;  // where the description was looked for
  bool described = false;      // false: only the defaults' types are known
  bool missing = false;        // there is no file (a module may ship none)
  // One line each, naming the file (and the line): why the file was not
  // used, or each entry of it that was refused while the rest was used.
  std::vector<std::string> problems;
  std::vector<KeyDescription> keys;  // in the order of the module's defaults

  const KeyDescription* Find(const std::string& name) const;
};

// The description file of a plug-in file: its path with ".settings" for ".so".
std::filesystem::path description_file(const std::filesystem::path& plugin);

// The keys of `defaults`, described by the text of a description file. Text
// that does not parse, or has no [[key]] tables, leaves every key typed
// only. A bad entry (a key that `defaults` lacks or one described twice,
// a range that is no number or has its min above its max, a range on a key
// of another type, ...) is refused alone: that key is known by its type
// only, every other keeps its description, and a line says so.
SettingsDescription parse_description(const std::string& text, const std::filesystem::path& source,
                                      const BMessage& defaults);
// As parse_description, from the file; a missing file gives typed-only keys
// and a line saying that there is no description.
SettingsDescription load_description(const std::filesystem::path& file, const BMessage& defaults);

// Empty when the value of `key` in `record` lies in the key's range (or is
// one of its choices, or the key has no range, or the record holds it with
// another type); else one line: "<key> of <module> must be <range>, not <v>".
std::string check_value(const KeyDescription& key, const BMessage& record, const std::string& module);

// "0 to 1000", "one of -1 (random), 0 (random lines), …" or empty.
std::string range_text(const KeyDescription& key);
// One bound as range_text writes it: a whole number without a point, else
// the fewest digits that read back as it.
std::string bound_text(double v);

}  // namespace umbra
