// Settings records as text: "<name> <type> <value>", the form of the trace's
// field lines and of `umbra settings`.
#pragma once

#include <string>
#include <vector>

#include "Message.h"

namespace umbra {

// The type word of a field: int32, bool, float, double, color (a colour
// field of exactly 4 bytes) or data:<type code in hex>.
std::string field_type_name(type_code type, ssize_t size);

// One line per value of every field, in the record's order: int32 in
// decimal, bool true/false, float %.9g, double %.17g, color "r g b a", any
// other data its bytes in hex.
std::vector<std::string> format_record(const BMessage& record);

// As format_record, in the form `--set` takes back unchanged, for `umbra
// settings`: colours "#rrggbbaa", floats and doubles in the shortest form
// that reads back as the same number.
std::vector<std::string> format_settable_record(const BMessage& record);
// The first value of one field in that form; empty when there is none.
std::string settable_value(const BMessage& record, const char* name);

}  // namespace umbra
