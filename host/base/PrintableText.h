// Text that came from a file, made safe to print on a terminal: a control
// character in it could end a line early, forge one, or send the terminal
// an escape sequence.
#pragma once

#include <string>
#include <string_view>

namespace umbra {

// `text` with every control character (C0, DEL, and C1 as UTF-8) and every
// byte that is not part of well-formed UTF-8 written as \xNN (\n, \r and \t
// by name); the rest as it is.
std::string printable(std::string_view text);

}  // namespace umbra
