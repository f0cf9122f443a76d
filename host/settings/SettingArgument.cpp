#include "settings/SettingArgument.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/HostError.h"
#include "settings/RecordFormat.h"

namespace umbra {

namespace {

struct Setting {
  std::string key;
  type_code type;
  std::string value;
};

bool parse_int32(const std::string& text, int32* out) {
  if (text.empty() || text.find_first_of(" \t\n") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < std::numeric_limits<int32>::min() ||
      v > std::numeric_limits<int32>::max())
    return false;
  *out = static_cast<int32>(v);
  return true;
}

bool parse_bool(const std::string& text, bool* out) {
  if (text == "true" || text == "1") {
    *out = true;
  } else if (text == "false" || text == "0") {
    *out = false;
  } else {
    return false;
  }
  return true;
}

// Finite values only: a module's arithmetic has no use for inf or nan, and
// an out-of-range number is a typing mistake.
template <typename Real>
bool parse_real(const std::string& text, Real* out) {
  if (text.empty() || text.find_first_of(" \t\n") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const Real v = sizeof(Real) == sizeof(float) ? std::strtof(text.c_str(), &end)
                                               : static_cast<Real>(std::strtod(text.c_str(), &end));
  if (errno == ERANGE && std::fabs(v) > 1) return false;  // overflow; underflow to tiny is fine
  if (*end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool parse_byte(const std::string& text, uint8* out) {
  if (text.empty() || text.size() > 3) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return false;
  *out = static_cast<uint8>(v);
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool type_from_name(const std::string& name, type_code* out) {
  static const struct {
    const char* name;
    type_code type;
  } kTypes[] = {{"int32", B_INT32_TYPE}, {"bool", B_BOOL_TYPE}, {"float", B_FLOAT_TYPE},
                {"double", B_DOUBLE_TYPE}, {"color", B_RGB_COLOR_TYPE}};
  for (const auto& t : kTypes) {
    if (name == t.name) {
      *out = t.type;
      return true;
    }
  }
  return false;
}

// "eraseMode int32, eraseSpeed int32, …" for the error lines.
std::string list_keys(const BMessage& defaults) {
  std::string out;
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 i = 0; defaults.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; ++i) {
    const void* data = nullptr;
    ssize_t size = 0;
    defaults.FindData(name, type, 0, &data, &size);
    out += (out.empty() ? "" : ", ") + std::string(name) + " " + field_type_name(type, size);
  }
  return out.empty() ? "none" : out;
}

HostError setting_error(const std::string& what, const BMessage& defaults, const std::string& module) {
  return usage_error(what + "; the settings of " + module + " are: " + list_keys(defaults));
}

Setting parse_argument(const std::string& argument, const BMessage& defaults, const std::string& module) {
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0)
    throw setting_error("--set \"" + argument + "\": expected KEY=VALUE or KEY:TYPE=VALUE", defaults, module);
  Setting setting;
  setting.key = argument.substr(0, equals);
  setting.value = argument.substr(equals + 1);
  std::string forced;
  const size_t colon = setting.key.find(':');
  if (colon != std::string::npos) {
    forced = setting.key.substr(colon + 1);
    setting.key.resize(colon);
  }

  type_code knownType = 0;
  int32 count = 0;
  if (setting.key.empty() || defaults.GetInfo(setting.key.c_str(), &knownType, &count) != B_OK)
    throw setting_error("unknown setting \"" + setting.key + "\" for " + module, defaults, module);

  if (!forced.empty()) {
    if (!type_from_name(forced, &setting.type))
      throw setting_error("unknown type \"" + forced + "\" in --set " + argument +
                              " (types: int32, bool, float, double, color)",
                          defaults, module);
  } else {
    const void* data = nullptr;
    ssize_t size = 0;
    defaults.FindData(setting.key.c_str(), knownType, 0, &data, &size);
    const std::string typeName = field_type_name(knownType, size);
    if (!type_from_name(typeName, &setting.type))
      throw setting_error("setting \"" + setting.key + "\" has type " + typeName +
                              ", which --set can only write with a forced type (KEY:TYPE=VALUE)",
                          defaults, module);
  }
  return setting;
}

void write_setting(const Setting& s, const BMessage& defaults, const std::string& module, BMessage* record) {
  const char* key = s.key.c_str();
  auto bad = [&](const char* typeName) {
    return setting_error("bad value \"" + s.value + "\" for " + s.key + " (" + typeName + ")", defaults, module);
  };
  record->RemoveName(key);
  switch (s.type) {
    case B_INT32_TYPE: {
      int32 v;
      if (!parse_int32(s.value, &v)) throw bad("int32");
      record->AddInt32(key, v);
      break;
    }
    case B_BOOL_TYPE: {
      bool v;
      if (!parse_bool(s.value, &v)) throw bad("bool: true or false");
      record->AddBool(key, v);
      break;
    }
    case B_FLOAT_TYPE: {
      float v;
      if (!parse_real(s.value, &v)) throw bad("float");
      record->AddFloat(key, v);
      break;
    }
    case B_DOUBLE_TYPE: {
      double v;
      if (!parse_real(s.value, &v)) throw bad("double");
      record->AddDouble(key, v);
      break;
    }
    case B_RGB_COLOR_TYPE: {
      rgb_color c;
      if (!parse_color(s.value, &c)) throw bad("color: #rrggbb, #rrggbbaa or r,g,b[,a]");
      record->AddData(key, B_RGB_COLOR_TYPE, &c, sizeof c, true, 1);
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool parse_color(const std::string& text, rgb_color* out) {
  if (!text.empty() && text[0] == '#') {
    if (text.size() != 7 && text.size() != 9) return false;
    uint8 bytes[4] = {0, 0, 0, 255};
    for (size_t i = 1; i < text.size(); i += 2) {
      const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes[(i - 1) / 2] = static_cast<uint8>(hi * 16 + lo);
    }
    *out = rgb_color{bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
  }
  uint8 bytes[4] = {0, 0, 0, 255};
  size_t part = 0, begin = 0;
  while (true) {
    const size_t comma = text.find(',', begin);
    const std::string piece = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    if (part >= 4 || !parse_byte(piece, &bytes[part])) return false;
    ++part;
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  if (part < 3) return false;
  *out = rgb_color{bytes[0], bytes[1], bytes[2], bytes[3]};
  return true;
}

void apply_settings(const std::vector<std::string>& arguments, const BMessage& defaults,
                    const std::string& module, BMessage* record) {
  // Everything is checked on a copy first: a bad argument changes nothing.
  BMessage result = *record;
  for (const std::string& argument : arguments)
    write_setting(parse_argument(argument, defaults, module), defaults, module, &result);
  *record = std::move(result);
}

}  // namespace umbra
