/*
 * Turns a field's type code and size into its type word and back, with one small table serving
 * both directions. A code found in the table with the size listed there is a named type; anything
 * else is raw and is spelled as a prefix plus the hex of its code. The functions share no state
 * beyond that constant table, so a new named type needs a row there and a value form in the code
 * that reads and prints values.
 */
#include "settings/FieldType.h"

#include <vector>

#include "settings/HexText.h"

namespace umbra {

namespace {

struct NamedType {
  const char* word;
  type_code code;
  ssize_t size;
};

// The one table of named types.
constexpr NamedType kNamedTypes[] = {
    {"int32", B_INT32_TYPE, 4},
    {"bool", B_BOOL_TYPE, 1},
    {"float", B_FLOAT_TYPE, 4},
    {"double", B_DOUBLE_TYPE, 8},
    {"color", B_RGB_COLOR_TYPE, 4},
};

constexpr std::string_view kRawPrefix = "data:";

}  // namespace

FieldType field_type_of(type_code code, ssize_t size) {
  // The size decides as much as the code: B_INT32_TYPE with 8 bytes comes back raw, so its value
  // is printed as hex and not misread as four bytes.
  for (const NamedType& t : kNamedTypes)
    if (t.code == code) return FieldType{code, size != t.size};
  return FieldType{code, true};
}

std::string field_type_name(FieldType type) {
  // The raw flag wins over the code, so an int32 code of odd size still gets the data: spelling.
  if (!type.raw) {
    for (const NamedType& t : kNamedTypes)
      if (t.code == type.code) return t.word;
  }
  // The code's four characters, first to last.
  const uint8 bytes[4] = {static_cast<uint8>(type.code >> 24), static_cast<uint8>(type.code >> 16),
                          static_cast<uint8>(type.code >> 8), static_cast<uint8>(type.code)};
  return std::string(kRawPrefix) + hex_text(bytes, sizeof bytes);
}

std::string field_type_name(type_code code, ssize_t size) { return field_type_name(field_type_of(code, size)); }

bool parse_field_type_name(std::string_view word, FieldType* type) {
  for (const NamedType& t : kNamedTypes) {
    if (word == t.word) {
      *type = FieldType{t.code, false};
      return true;
    }
  }
  // The prefix has 5 characters and the code 8 digits, so just 13 characters pass; this also
  // guarantees the four bytes indexed below.
  if (word.substr(0, kRawPrefix.size()) != kRawPrefix || word.size() != kRawPrefix.size() + 8) return false;
  std::vector<uint8> bytes;
  if (!parse_hex(word.substr(kRawPrefix.size()), &bytes)) return false;
  const type_code code = umbra_type_code(static_cast<char>(bytes[0]), static_cast<char>(bytes[1]),
                                         static_cast<char>(bytes[2]), static_cast<char>(bytes[3]));
  // B_ANY_TYPE is the wildcard of record lookups, so no stored field may carry it.
  if (code == B_ANY_TYPE) return false;
  *type = FieldType{code, true};
  return true;
}

std::string named_field_types() {
  std::string out;
  for (const NamedType& t : kNamedTypes) out += (out.empty() ? "" : ", ") + std::string(t.word);
  return out;
}

bool valid_field_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace umbra
