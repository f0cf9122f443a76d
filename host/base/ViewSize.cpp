#include "base/ViewSize.h"

#include "base/HostError.h"

namespace umbra {

namespace {

// Digits only, no sign or blanks; false on anything else or out of range.
bool parse_side(const std::string& text, int32* out) {
  if (text.empty() || text.size() > 6) return false;
  int32 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxViewSide) return false;
  *out = value;
  return true;
}

}  // namespace

ViewSize parse_view_size(const std::string& text) {
  const size_t x = text.find('x');
  ViewSize size;
  if (x == std::string::npos || !parse_side(text.substr(0, x), &size.width) ||
      !parse_side(text.substr(x + 1), &size.height)) {
    throw usage_error("bad size \"" + text + "\": expected WxH with W and H from 1 to " +
                      std::to_string(kMaxViewSide));
  }
  return size;
}

}  // namespace umbra
