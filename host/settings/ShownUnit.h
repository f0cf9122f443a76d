// How a key's values are shown to a person, one rule for the editor and the
// gallery, from the key's description: a time stored in µs shows in ms, or
// in s when its default is a second or more (for a default of 0, its
// largest value); every other unit shows as the description names it.
// A shown time converts back to the stored value exactly: an int32 key
// stores whole µs, so a time in ms takes at most 3 decimals, in s at most 6.
#pragma once

#include <cstdint>
#include <string>

#include "settings/SettingsDescription.h"

namespace umbra {

struct ShownUnit {
  std::string unit;    // as shown beside the value; empty when the key has none
  int64_t scale = 1;   // stored value = shown value × scale
  // The most decimals a shown value can have; -1 for any (float, double).
  int decimals = 0;
};

ShownUnit shown_unit(const KeyDescription& key, double defaultValue);

// The stored value as shown: 200000 µs as "200" (ms), 400 µs as "0.4".
std::string shown_value(const ShownUnit& unit, double stored);

// The stored value of text typed in the shown unit; false when it is no
// number, or has more decimals than a whole stored value allows. The range
// is not checked.
bool stored_value(const ShownUnit& unit, const std::string& text, double* stored);

// The key's range in the shown unit: "0 to 10000", "at least 1", or empty.
std::string shown_range_text(const KeyDescription& key, const ShownUnit& unit);

}  // namespace umbra
