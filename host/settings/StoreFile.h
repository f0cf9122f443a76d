// The settings store's file: a record as TOML, one [[field]] table of name,
// type and value per field, in the record's order.
//
//   format = 1
//   module = "Melt"
//   [[field]]
//   name = "delay"        a key (FieldType.h)
//   type = "int32"        a type word (FieldType.h)
//   value = 3             a TOML integer, boolean or number for the named
//                         types, "#rrggbbaa" for a colour, the bytes in hex
//                         for data
#pragma once

#include <cstddef>
#include <string>

#include "Message.h"

namespace umbra {

// The largest store file read: a module's settings take a few KB, and a
// bigger file is not one this program wrote.
constexpr size_t kMaxStoreFileSize = 1 << 20;

// The deepest nesting read (tables within tables, a dotted key's parts,
// arrays): the file holds two levels, and a parser descends once a level.
constexpr int kMaxStoreFileNesting = 64;

// The file's text for a record; fields with several values keep only the
// first, the one modules read.
std::string format_settings_file(const std::string& module, const BMessage& record);

// False with "<source>:<line>: <what>" in `error`, control characters
// escaped, when the text is not a valid settings file; `record` is then
// empty.
bool parse_settings_file(const std::string& text, const std::string& source, BMessage* record,
                         std::string* error);

}  // namespace umbra
