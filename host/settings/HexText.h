// Bytes as hex digits, two a byte: how raw data, type codes and the store's
// colours are written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

namespace umbra {

// Lower-case digits.
std::string hex_text(const void* data, size_t size);

// Digits of either case, an even number of them; false (and `bytes` left
// as it was) on anything else.
bool parse_hex(std::string_view text, std::vector<uint8>* bytes);

}  // namespace umbra
