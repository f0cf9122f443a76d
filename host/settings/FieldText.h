// One value of a settings field as text, both ways: the words `umbra
// settings` and the trace print, and what --set, the store file and the
// gallery's page read back.
//
//   int32   decimal; read: digits with an optional sign, no blanks
//   bool    true or false; read also 1 or 0
//   float   %.9g, double %.17g: enough digits to read back exactly; read:
//           any finite number strtod takes, subnormals too (one too small
//           for the type reads as 0); one too large is refused
//   color   "r g b a", 0 to 255 each; read also "r g b", "r,g,b[,a]",
//           "#rrggbb" and "#rrggbbaa" (alpha 255 when left out)
//   data    its bytes in hex, two digits a byte
#pragma once

#include <string>

#include "GraphicsDefs.h"
#include "Message.h"
#include "settings/FieldType.h"

namespace umbra {

// The text of one value of a field of type `code` whose bytes are `data`.
std::string field_value_text(type_code code, const void* data, ssize_t size);

// The same value in the form a person types back to --set unchanged, as
// `umbra settings` prints it: colours "#rrggbbaa", floats and doubles with
// the fewest digits that read back as the same number; the rest as above.
std::string settable_value_text(type_code code, const void* data, ssize_t size);

// Adds the value `text` gives a field of `type` to `record` under `name`.
// False, and the record unchanged, when the text does not parse or the
// record refuses the value (its field of that name has another type).
bool add_field_value(BMessage* record, const char* name, FieldType type, const std::string& text);

// A colour in any of the forms above; false on anything else.
bool parse_color(const std::string& text, rgb_color* out);

}  // namespace umbra
