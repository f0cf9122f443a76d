/*
 * Picks the unit in which a key's stored number is shown, and converts numbers between stored and
 * shown form. shown_unit settles unit, scale and decimals once; the other functions take that
 * result, so text from shown_value must go back through stored_value with the same ShownUnit.
 * Whole keys are converted digit by digit, other types in floating point.
 */
#include "settings/ShownUnit.h"

#include <cmath>
#include <cstdlib>

namespace umbra {

namespace {

constexpr int64_t kMillisecond = 1000, kSecond = 1000 * kMillisecond;

bool whole(const KeyDescription& key) { return key.type == "int32"; }

}  // namespace

ShownUnit shown_unit(const KeyDescription& key, double defaultValue) {
  ShownUnit shown;
  shown.unit = key.unit;
  shown.decimals = whole(key) ? 0 : -1;
  if (key.unit != "µs") return shown;
  // The value a person sees first decides: what a default of 0 says
  // nothing about, the largest value does.
  const double deciding = defaultValue != 0 || !key.max ? std::fabs(defaultValue) : std::fabs(*key.max);
  // A default of 200000 gives ms, one of 1500000 gives s; a default of 0 with a maximum of
  // 10000000 also gives s.
  const bool seconds = deciding >= static_cast<double>(kSecond);
  shown.unit = seconds ? "s" : "ms";
  shown.scale = seconds ? kSecond : kMillisecond;
  // Must equal the number of zeros in the scale: both conversions pad fractions to this width.
  if (whole(key)) shown.decimals = seconds ? 6 : 3;
  return shown;
}

std::string shown_value(const ShownUnit& unit, double stored) {
  // Below 9e15 a double holds every whole number exactly and llround cannot overflow.
  if (unit.decimals < 0 || std::fabs(stored) >= 9e15) return bound_text(stored / static_cast<double>(unit.scale));
  // Whole stored values in integers, so that no digit is lost or made up.
  const int64_t v = std::llround(stored);
  const int64_t magnitude = v < 0 ? -v : v;
  // The sign is written apart because -400 / 1000 is 0, which would lose it: -400 shows as "-0.4".
  std::string text = (v < 0 ? "-" : "") + std::to_string(magnitude / unit.scale);
  std::string fraction = std::to_string(magnitude % unit.scale);
  if (magnitude % unit.scale == 0) return text;
  // Leading zeros restore the place value: 50 at scale 1000 becomes "050", then "05", giving
  // "0.05".
  fraction.insert(0, static_cast<size_t>(unit.decimals) - fraction.size(), '0');
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return text + "." + fraction;
}

bool stored_value(const ShownUnit& unit, const std::string& text, double* stored) {
  const size_t begin = text.find_first_not_of(" \t");
  // Past this check `t` has at least one character, so t[0] below is valid.
  if (begin == std::string::npos) return false;
  const std::string t = text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
  if (unit.decimals < 0) {
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Trailing characters, as in "12x", are refused, and so are "inf" and "nan".
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
    *stored = v * static_cast<double>(unit.scale);
    return true;
  }
  // [-+]digits[.digits], read as a decimal: 0.1 ms is exactly 100 µs.
  size_t at = 0;
  const bool negative = t[0] == '-';
  if (t[0] == '-' || t[0] == '+') at = 1;
  const size_t point = t.find('.', at);
  const std::string integer = t.substr(at, point == std::string::npos ? std::string::npos : point - at);
  std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
  auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
  if ((integer.empty() && fraction.empty()) || !digits(integer) || !digits(fraction)) return false;
  if (point != std::string::npos && integer.empty() && fraction.empty()) return false;
  // Zeros past the decimals a whole stored value has are harmless.
  const size_t kept = fraction.find_last_not_of('0');
  fraction.erase(kept == std::string::npos ? 0 : kept + 1);
  if (fraction.size() > static_cast<size_t>(unit.decimals)) return false;
  // Padding on the right turns the fraction into stored units: "0.1" ms becomes "100", added to 0
  // * 1000.
  fraction.append(static_cast<size_t>(unit.decimals) - fraction.size(), '0');
  // Beyond any int32 either way; the range check says so.
  if (integer.size() > 15) return false;
  // At most 15 digits reach strtoll, so it cannot overflow.
  double v = static_cast<double>(std::strtoll(integer.empty() ? "0" : integer.c_str(), nullptr, 10)) *
             static_cast<double>(unit.scale);
  if (!fraction.empty()) v += static_cast<double>(std::strtoll(fraction.c_str(), nullptr, 10));
  *stored = negative ? -v : v;
  return true;
}

std::string shown_range_text(const KeyDescription& key, const ShownUnit& unit) {
  if (!key.choices.empty()) return range_text(key);
  auto shown = [&](double v) { return shown_value(unit, v); };
  if (key.min && key.max) return shown(*key.min) + " to " + shown(*key.max);
  if (key.min) return "at least " + shown(*key.min);
  if (key.max) return "at most " + shown(*key.max);
  return {};
}

}  // namespace umbra
