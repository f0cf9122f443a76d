/*
 * Applies --set arguments to a record in two steps for each: parse_argument splits the text and
 * settles the type from the defaults or from a forced type word, then write_setting replaces the
 * field. Bad input throws a usage error that lists the module's keys. The work is done on a copy
 * that is moved back at the end, so an exception on the last argument undoes the earlier ones too.
 */
#include "settings/SettingArgument.h"

#include "base/HostError.h"
#include "settings/FieldText.h"
#include "settings/FieldType.h"

namespace umbra {

namespace {

struct Setting {
  std::string key;
  FieldType type;
  std::string value;
};

// "eraseMode int32, eraseSpeed int32, …" for the error lines.
std::string list_keys(const BMessage& defaults) {
  std::string out;
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 i = 0; defaults.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; ++i) {
    const void* data = nullptr;
    ssize_t size = 0;
    // The first value's size is needed beside the code, since a known code with another size is
    // named as raw data.
    defaults.FindData(name, type, 0, &data, &size);
    out += (out.empty() ? "" : ", ") + std::string(name) + " " + field_type_name(type, size);
  }
  return out.empty() ? "none" : out;
}

// Builds the error without throwing it; the callers throw.
HostError setting_error(const std::string& what, const BMessage& defaults, const std::string& module) {
  return usage_error(what + "; the settings of " + module + " are: " + list_keys(defaults));
}

// What a value of each type may look like, for the error lines.
std::string value_forms(FieldType type) {
  switch (type.code) {
    case B_BOOL_TYPE: return "bool: true or false";
    case B_RGB_COLOR_TYPE: return "color: #rrggbb, #rrggbbaa, r,g,b[,a] or \"r g b a\"";
    default: return field_type_name(type);
  }
}

Setting parse_argument(const std::string& argument, const BMessage& defaults, const std::string& module) {
  // Split at the first '=', so the value may hold others. An empty value gets through here and is
  // left for add_field_value to judge.
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0)
    throw setting_error("--set \"" + argument + "\": expected KEY=VALUE or KEY:TYPE=VALUE", defaults, module);
  Setting setting;
  setting.key = argument.substr(0, equals);
  setting.value = argument.substr(equals + 1);
  std::string forced;
  // Searched in the key part alone, so a colon in the value stays there. "speed:float=2" gives the
  // key "speed", the forced type "float" and the value "2".
  const size_t colon = setting.key.find(':');
  if (colon != std::string::npos) {
    forced = setting.key.substr(colon + 1);
    setting.key.resize(colon);
  }

  type_code knownType = 0;
  int32 count = 0;
  // Checked even when a type is forced: forcing changes the type of a known key but cannot bring
  // in a new one.
  if (setting.key.empty() || defaults.GetInfo(setting.key.c_str(), &knownType, &count) != B_OK)
    throw setting_error("unknown setting \"" + setting.key + "\" for " + module, defaults, module);

  // With nothing after the colon, as in "speed:=2", the type comes from the defaults as if there
  // were no colon.
  if (!forced.empty()) {
    // Raw data has no words to be typed in: only the named types are forced.
    if (!parse_field_type_name(forced, &setting.type) || setting.type.raw)
      throw setting_error("unknown type \"" + forced + "\" in --set " + argument + " (types: " +
                              named_field_types() + ")",
                          defaults, module);
  } else {
    const void* data = nullptr;
    ssize_t size = 0;
    defaults.FindData(setting.key.c_str(), knownType, 0, &data, &size);
    setting.type = field_type_of(knownType, size);
    if (setting.type.raw)
      throw setting_error("setting \"" + setting.key + "\" has type " + field_type_name(setting.type) +
                              ", which --set can only write with a forced type (KEY:TYPE=VALUE)",
                          defaults, module);
  }
  return setting;
}

void write_setting(const Setting& s, const BMessage& defaults, const std::string& module, BMessage* record) {
  // The old field goes first, because the record would refuse a value of another type under the
  // same name and would add one of the same type as a second value. A field that was not there is
  // fine, so the result is not looked at.
  record->RemoveName(s.key.c_str());
  if (!add_field_value(record, s.key.c_str(), s.type, s.value))
    throw setting_error("bad value \"" + s.value + "\" for " + s.key + " (" + value_forms(s.type) + ")", defaults,
                        module);
}

}  // namespace

void apply_settings(const std::vector<std::string>& arguments, const BMessage& defaults,
                    const std::string& module, BMessage* record) {
  // Everything is checked on a copy first: a bad argument changes nothing.
  BMessage result = *record;
  for (const std::string& argument : arguments)
    write_setting(parse_argument(argument, defaults, module), defaults, module, &result);
  *record = std::move(result);
}

}  // namespace umbra
