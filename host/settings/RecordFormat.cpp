#include "settings/RecordFormat.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace umbra {

namespace {

constexpr ssize_t kColorSize = 4;

std::string hex(const void* data, ssize_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const uint8* bytes = static_cast<const uint8*>(data);
  for (ssize_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string format_value(const BMessage& record, const char* name, type_code type, int32 index,
                         const void* data, ssize_t size) {
  char text[64];
  switch (type) {
    case B_INT32_TYPE: {
      int32 v = 0;
      if (record.FindInt32(name, index, &v) != B_OK) break;
      std::snprintf(text, sizeof text, "%" PRId32, v);
      return text;
    }
    case B_BOOL_TYPE: {
      bool v = false;
      if (record.FindBool(name, index, &v) != B_OK) break;
      return v ? "true" : "false";
    }
    case B_FLOAT_TYPE: {
      float v = 0;
      if (record.FindFloat(name, index, &v) != B_OK) break;
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
      return text;
    }
    case B_DOUBLE_TYPE: {
      double v = 0;
      if (record.FindDouble(name, index, &v) != B_OK) break;
      std::snprintf(text, sizeof text, "%.17g", v);
      return text;
    }
    case B_RGB_COLOR_TYPE: {
      if (size != kColorSize) break;
      const uint8* c = static_cast<const uint8*>(data);
      std::snprintf(text, sizeof text, "%u %u %u %u", c[0], c[1], c[2], c[3]);
      return text;
    }
    default:
      break;
  }
  return hex(data, size);
}

using ValueFormatter = std::string (*)(const BMessage&, const char*, type_code, int32, const void*, ssize_t);
std::vector<std::string> format_record_with(const BMessage& record, ValueFormatter format);

// The value in the form --set reads back; the rest as format_value.
std::string settable_form(const BMessage& record, const char* name, type_code type, int32 index,
                          const void* data, ssize_t size) {
  char text[64];
  if (type == B_FLOAT_TYPE || type == B_DOUBLE_TYPE) {
    float f = 0;
    double d = 0;
    const bool isFloat = type == B_FLOAT_TYPE;
    if (isFloat ? record.FindFloat(name, index, &f) == B_OK : record.FindDouble(name, index, &d) == B_OK) {
      // The fewest digits that read back as the same number (the web
      // build's library has no floating-point to_chars).
      for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, isFloat ? static_cast<double>(f) : d);
        if (isFloat ? std::strtof(text, nullptr) == f : std::strtod(text, nullptr) == d) break;
      }
      return text;
    }
  } else if (type == B_RGB_COLOR_TYPE && size == kColorSize) {
    const uint8* c = static_cast<const uint8*>(data);
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c[0], c[1], c[2], c[3]);
    return text;
  }
  return format_value(record, name, type, index, data, size);
}

}  // namespace

std::string field_type_name(type_code type, ssize_t size) {
  switch (type) {
    case B_INT32_TYPE: return "int32";
    case B_BOOL_TYPE: return "bool";
    case B_FLOAT_TYPE: return "float";
    case B_DOUBLE_TYPE: return "double";
    case B_RGB_COLOR_TYPE:
      if (size == kColorSize) return "color";
      break;
    default:
      break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "data:%08" PRIx32, type);
  return text;
}

std::vector<std::string> format_record(const BMessage& record) { return format_record_with(record, format_value); }

std::vector<std::string> format_settable_record(const BMessage& record) {
  return format_record_with(record, settable_form);
}

std::string settable_value(const BMessage& record, const char* name) {
  type_code type = 0;
  const void* data = nullptr;
  ssize_t size = 0;
  if (record.GetInfo(name, &type) != B_OK || record.FindData(name, type, 0, &data, &size) != B_OK) return {};
  return settable_form(record, name, type, 0, data, size);
}

namespace {

std::vector<std::string> format_record_with(const BMessage& record, ValueFormatter format) {
  std::vector<std::string> lines;
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 field = 0; record.GetInfo(B_ANY_TYPE, field, &name, &type, &count) == B_OK; ++field) {
    for (int32 index = 0; index < count; ++index) {
      const void* data = nullptr;
      ssize_t size = 0;
      if (record.FindData(name, type, index, &data, &size) != B_OK) continue;
      std::string line = std::string(name) + " " + field_type_name(type, size);
      const std::string value = format(record, name, type, index, data, size);
      // An empty data value leaves no trailing blank.
      if (!value.empty()) line += " " + value;
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace

}  // namespace umbra
