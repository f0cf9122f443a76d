/*
 * Turns typed field values into text and text back into fields of a record. Values that
 * field_type_of marks raw go through hex in both directions; the others have a form of their own
 * for each type. There are two printed forms: a fixed one, and a settable one with short numbers
 * and colours free of blanks. The parsers take the whole text or refuse it, and write their result
 * only on success.
 */
#include "settings/FieldText.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "settings/HexText.h"

namespace umbra {

namespace {

// strtol and strtod skip leading blanks and stop at a NUL; a value is the
// whole text and nothing else.
bool whole_word(const std::string& text) {
  // The length is given because the set itself holds a NUL, which would otherwise end it early.
  return !text.empty() && text.find_first_of(std::string(" \t\n\r\f\v\0", 7)) == std::string::npos;
}

bool parse_int32(const std::string& text, int32* out) {
  if (!whole_word(text)) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Parsing into a wider type lets the limits be compared: "2147483648" is read in full and then
  // refused as one too many. The end check refuses "12x", where the parse stops at the x.
  if (errno != 0 || end != text.c_str() + text.size() || v < std::numeric_limits<int32>::min() ||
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
// an out-of-range number is a typing mistake. A number too small for the
// type is no mistake: it is (nearly) 0.
template <typename Real>
bool parse_real(const std::string& text, Real* out) {
  if (!whole_word(text)) return false;
  errno = 0;
  char* end = nullptr;
  Real v;
  // A float is read by strtof itself, so it is rounded once and ERANGE refers to the float's own
  // range.
  if constexpr (sizeof(Real) == sizeof(float)) {
    v = std::strtof(text.c_str(), &end);
  } else {
    v = std::strtod(text.c_str(), &end);
  }
  // ERANGE is set for too large and too small alike, and the size of the result tells them apart.
  // As a float, "1e39" gives infinity and is refused, while "1e-50" gives 0 and is kept.
  if (errno == ERANGE && std::fabs(v) > 1) return false;
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool parse_byte(const std::string& text, uint8* out) {
  // Three digits reach 999 at most, so the sum cannot overflow; leading zeros are fine, and "007"
  // is 7.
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

template <typename T>
T value_of(const void* data) {
  T v;
  // Copied, not cast, because the data need not be aligned for T; it must hold at least sizeof(T)
  // bytes.
  std::memcpy(&v, data, sizeof v);
  return v;
}

}  // namespace

std::string field_value_text(type_code code, const void* data, ssize_t size) {
  const FieldType type = field_type_of(code, size);
  if (type.raw) return hex_text(data, static_cast<size_t>(size));
  char text[64];
  switch (code) {
    case B_INT32_TYPE:
      std::snprintf(text, sizeof text, "%" PRId32, value_of<int32>(data));
      break;
    case B_BOOL_TYPE:
      // Read as a byte, since a stored value other than 0 or 1 is not a valid bool; anything but 0
      // prints as true.
      return value_of<uint8>(data) != 0 ? "true" : "false";
    case B_FLOAT_TYPE:
      // Nine significant digits are enough to get a float back exactly, as 17 are for a double
      // below.
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value_of<float>(data)));
      break;
    case B_DOUBLE_TYPE:
      std::snprintf(text, sizeof text, "%.17g", value_of<double>(data));
      break;
    default: {  // B_RGB_COLOR_TYPE
      const auto* c = static_cast<const uint8*>(data);
      std::snprintf(text, sizeof text, "%u %u %u %u", c[0], c[1], c[2], c[3]);
      break;
    }
  }
  return text;
}

std::string settable_value_text(type_code code, const void* data, ssize_t size) {
  const FieldType type = field_type_of(code, size);
  if (type.raw) return field_value_text(code, data, size);
  char text[64];
  if (code == B_FLOAT_TYPE || code == B_DOUBLE_TYPE) {
    const bool isFloat = code == B_FLOAT_TYPE;
    const float f = isFloat ? value_of<float>(data) : 0;
    const double d = isFloat ? 0 : value_of<double>(data);
    // The fewest digits that read back exactly (the web build's library has
    // no floating-point to_chars).
    for (int digits = 1; digits <= 17; ++digits) {
      // For the float 0.25 one digit gives "0.2", which reads back as another number, and two give
      // "0.25", which ends the search. The float 0.1 stops at "0.1", where nine digits would print
      // 0.100000001.
      std::snprintf(text, sizeof text, "%.*g", digits, isFloat ? static_cast<double>(f) : d);
      if (isFloat ? std::strtof(text, nullptr) == f : std::strtod(text, nullptr) == d) break;
    }
    return text;
  }
  if (code == B_RGB_COLOR_TYPE) {
    const auto* c = static_cast<const uint8*>(data);
    // One word without blanks, which parse_color reads back: 255 128 0 255 becomes "#ff8000ff".
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c[0], c[1], c[2], c[3]);
    return text;
  }
  return field_value_text(code, data, size);
}

// Parses first and adds after: text that does not parse never reaches the record. False means
// either bad text or a record that refused the field.
bool add_field_value(BMessage* record, const char* name, FieldType type, const std::string& text) {
  if (type.raw) {
    std::vector<uint8> bytes;
    // Not of fixed size, as raw items under one name may differ in length.
    return parse_hex(text, &bytes) &&
           record->AddData(name, type.code, bytes.data(), static_cast<ssize_t>(bytes.size()), false) == B_OK;
  }
  switch (type.code) {
    case B_INT32_TYPE: {
      int32 v;
      return parse_int32(text, &v) && record->AddInt32(name, v) == B_OK;
    }
    case B_BOOL_TYPE: {
      bool v;
      return parse_bool(text, &v) && record->AddBool(name, v) == B_OK;
    }
    case B_FLOAT_TYPE: {
      float v;
      return parse_real(text, &v) && record->AddFloat(name, v) == B_OK;
    }
    case B_DOUBLE_TYPE: {
      double v;
      return parse_real(text, &v) && record->AddDouble(name, v) == B_OK;
    }
    case B_RGB_COLOR_TYPE: {
      rgb_color c;
      return parse_color(text, &c) && record->AddData(name, B_RGB_COLOR_TYPE, &c, sizeof c, true, 1) == B_OK;
    }
    default:
      return false;
  }
}

bool parse_color(const std::string& text, rgb_color* out) {
  // Alpha starts opaque, so a colour given with three parts keeps 255.
  uint8 bytes[4] = {0, 0, 0, 255};
  if (!text.empty() && text[0] == '#') {
    std::vector<uint8> digits;
    // Seven or nine characters with the # mean three or four bytes, so the copy below fits the
    // array.
    if ((text.size() != 7 && text.size() != 9) || !parse_hex(std::string_view(text).substr(1), &digits))
      return false;
    std::memcpy(bytes, digits.data(), digits.size());
  } else {
    // "r,g,b[,a]" or, as printed, "r g b a".
    const char separator = text.find(',') != std::string::npos ? ',' : ' ';
    size_t part = 0, begin = 0;
    while (true) {
      const size_t end = text.find(separator, begin);
      const std::string piece = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
      // The count is tested before it is used as an index, so a fifth part is refused without
      // touching the array. An empty piece fails too, which rules out empty text, doubled
      // separators and a trailing one; "1, 2,3" fails on the blank.
      if (part >= 4 || !parse_byte(piece, &bytes[part])) return false;
      ++part;
      if (end == std::string::npos) break;
      begin = end + 1;
    }
    if (part < 3) return false;
  }
  *out = rgb_color{bytes[0], bytes[1], bytes[2], bytes[3]};
  return true;
}

}  // namespace umbra
