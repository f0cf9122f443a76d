// What a field of a settings record may be called, and the words that name
// its type in every text form of a record: the lines of `umbra settings` and
// of the trace, --set KEY:TYPE, the store file and the gallery's page.
#pragma once

#include <string>
#include <string_view>

#include "SupportDefs.h"

namespace umbra {

// A field's type as the text forms tell it: one of the named types, whose
// values are written in words, or raw data of any type code, written as its
// bytes in hex.
struct FieldType {
  type_code code = 0;
  bool raw = false;
};

// int32, bool, float, double and color are the named types, each of one
// size (4, 1, 4, 8 and 4 bytes). A field of any other type, or of one of
// these with another size, is raw data.
FieldType field_type_of(type_code code, ssize_t size);

// The named type's word, or data:<type code in 8 hex digits>.
std::string field_type_name(FieldType type);
std::string field_type_name(type_code code, ssize_t size);

// The type a word names: a named type's word, or data:<8 hex digits> with
// any code but B_ANY_TYPE. False for any other word.
bool parse_field_type_name(std::string_view word, FieldType* type);

// "int32, bool, float, double, color", for messages.
std::string named_field_types();

// A field name is a key: letters, digits, '_', '-' and '.' (ASCII), at least
// one. Every module's keys are of this kind, and nothing else can be: a name
// of other characters (blanks, line ends, terminal escapes) would forge
// lines wherever a record is printed.
bool valid_field_name(std::string_view name);

}  // namespace umbra
