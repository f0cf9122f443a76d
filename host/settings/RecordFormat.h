// Settings records as lines "<name> <type> <value>", one value a line: the
// form of `umbra settings`, of the trace's field lines and of what the
// gallery's page and its program send each other. The words of each line
// are those of FieldType.h and FieldText.h.
#pragma once

#include <string>
#include <vector>

#include "Message.h"

namespace umbra {

// One line per value of every field, in the record's order. An empty data
// value leaves no trailing blank.
std::vector<std::string> format_record(const BMessage& record);

// As format_record, in the form `--set` takes back unchanged, for `umbra
// settings`: colours "#rrggbbaa", floats and doubles in the shortest form
// that reads back as the same number.
std::vector<std::string> format_settable_record(const BMessage& record);
// The first value of one field in that form; empty when there is none.
std::string settable_value(const BMessage& record, const char* name);

// The same lines, each ended with '\n'.
std::string record_text(const BMessage& record);

// Adds one value per line of `text` to `record` (which the caller gives
// empty); blank lines are skipped, and blanks between the words of a value
// count as one. False, with "line <n>: ..." in `error`, on a line that is
// not a key, a type word and a value of that type; `record` is then half
// filled and should be dropped.
bool parse_record(const std::string& text, BMessage* record, std::string* error);

}  // namespace umbra
