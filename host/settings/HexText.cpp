/*
 * Converts bytes to hex digits and back, high half of each byte first, so that what one function
 * writes the other reads.
 */
#include "settings/HexText.h"

namespace umbra {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string hex_text(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  const auto* bytes = static_cast<const uint8*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The bytes are gathered in a local vector and moved out at the end, which is what leaves the
// caller's vector alone on a bad digit. Empty text is valid and gives no bytes.
bool parse_hex(std::string_view text, std::vector<uint8>* bytes) {
  if (text.size() % 2 != 0) return false;
  std::vector<uint8> out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "4f" gives 4 * 16 + 15 = 79.
    out.push_back(static_cast<uint8>(hi * 16 + lo));
  }
  *bytes = std::move(out);
  return true;
}

}  // namespace umbra
