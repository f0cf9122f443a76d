/*
 * Builds the command by comparing two records. settings_line walks the shown record, drops fields
 * that settable rejects or whose default has another type, and compares what remains as text. Each
 * KEY=VALUE goes through shell_word whole, so quoting covers name and value together. No state is
 * kept between calls.
 */
#include "settings/SettingsLine.h"

#include <cstring>

#include "settings/FieldType.h"
#include "settings/RecordFormat.h"

namespace umbra {

namespace {

bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_@%+=:,./-", c) != nullptr;
}

// Whether --set KEY=VALUE can write the field `name` of `record` with the
// type of its default.
bool settable(const BMessage& record, const char* name) {
  if (std::strchr(name, '=') != nullptr || std::strchr(name, ':') != nullptr) return false;
  type_code code = 0;
  const void* data = nullptr;
  ssize_t size = 0;
  // field_type_of needs the size as well as the code to tell raw data, so the field's first value
  // is fetched too.
  return record.GetInfo(name, &code) == B_OK && record.FindData(name, code, 0, &data, &size) == B_OK &&
         !field_type_of(code, size).raw;
}

}  // namespace

std::string shell_word(const std::string& word) {
  // An empty word needs quotes, or the shell would drop the argument.
  bool quote = word.empty();
  for (size_t i = 0; i < word.size() && !quote; ++i)
    // '#' opens a comment only at the start of a word.
    quote = !(plain(word[i]) || (word[i] == '#' && i > 0));
  if (!quote) return word;
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string settings_line(const std::string& module, const BMessage& defaults, const BMessage& shown) {
  std::string sets;
  const char* name = nullptr;
  type_code code = 0;
  for (int32 i = 0; shown.GetInfo(B_ANY_TYPE, i, &name, &code) == B_OK; ++i) {
    type_code defaultCode = 0;
    if (!settable(shown, name) || defaults.GetInfo(name, &defaultCode) != B_OK || defaultCode != code) continue;
    const std::string value = settable_value(shown, name);
    if (settable_value(defaults, name) == value) continue;
    sets += " --set " + shell_word(std::string(name) + "=" + value);
  }
  return "umbra settings " + shell_word(module) + (sets.empty() ? " --reset" : sets);
}

}  // namespace umbra
