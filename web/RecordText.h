// Settings records as the page sends and reads them: the lines
// "<name> <type> <value>" of `umbra settings`, one value a line.
#pragma once

#include <string>

#include "Message.h"

namespace umbra::web {

// Adds one value per line to `record` (which the caller gives empty). Types:
// int32, bool (true/false), float, double, color ("r g b a", alpha 255 when
// left out) and data:<type code in hex> (the bytes in hex). Blank lines are
// skipped. False, with the line and what is wrong in `error`, on anything
// else; `record` is then left half filled and should be dropped.
bool parse_record_text(const std::string& text, BMessage* record, std::string* error);

// The record in that form, each line ended with '\n'.
std::string record_text(const BMessage& record);

}  // namespace umbra::web
