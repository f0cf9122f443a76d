/*
 * Prints a record as text lines and reads such lines back. Both printed forms run through one loop
 * that differs just in the function it is handed for the value's text. Reading splits each line
 * into words, checks the name and the type, and hands the rest to add_field_value, which appends
 * to the record.
 */
#include "settings/RecordFormat.h"

#include <sstream>

#include "settings/FieldText.h"
#include "settings/FieldType.h"

namespace umbra {

namespace {

using ValueText = std::string (*)(type_code, const void*, ssize_t);

// Walks the fields by index until GetInfo fails, then the values of each field.
std::vector<std::string> format_record_with(const BMessage& record, ValueText value_text) {
  std::vector<std::string> lines;
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 field = 0; record.GetInfo(B_ANY_TYPE, field, &name, &type, &count) == B_OK; ++field) {
    for (int32 index = 0; index < count; ++index) {
      const void* data = nullptr;
      ssize_t size = 0;
      if (record.FindData(name, type, index, &data, &size) != B_OK) continue;
      // The type word is worked out from each value's own size, so one value of an odd size prints
      // as raw data beside named ones.
      std::string line = std::string(name) + " " + field_type_name(type, size);
      const std::string value = value_text(type, data, size);
      if (!value.empty()) line += " " + value;
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace

std::vector<std::string> format_record(const BMessage& record) { return format_record_with(record, field_value_text); }

std::vector<std::string> format_settable_record(const BMessage& record) {
  return format_record_with(record, settable_value_text);
}

std::string settable_value(const BMessage& record, const char* name) {
  type_code type = 0;
  const void* data = nullptr;
  ssize_t size = 0;
  if (record.GetInfo(name, &type) != B_OK || record.FindData(name, type, 0, &data, &size) != B_OK) return {};
  return settable_value_text(type, data, size);
}

std::string record_text(const BMessage& record) {
  std::string out;
  for (const std::string& line : format_record(record)) out += line + "\n";
  return out;
}

bool parse_record(const std::string& text, BMessage* record, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream words(line);
    std::string name, typeWord, word, value;
    // A line without a first word is blank; it still counts in the line number.
    if (!(words >> name)) continue;
    words >> typeWord;
    while (words >> word) value += (value.empty() ? "" : " ") + word;
    FieldType type;
    // The order matters: the type must be parsed before add_field_value uses it. A line with no
    // type word fails here too, as the empty word names no type.
    if (!valid_field_name(name) || !parse_field_type_name(typeWord, &type) ||
        !add_field_value(record, name.c_str(), type, value)) {
      *error = "line " + std::to_string(number) + ": bad field \"" + line + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace umbra
