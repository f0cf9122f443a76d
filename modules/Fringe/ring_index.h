// The ring a pixel falls in: its scaled squared distance, truncated, modulo
// the number of ramp colours.
#pragma once

#include <cmath>

#include "SupportDefs.h"

namespace umbra {

// Whole numbers below this are exact in a double, and so is the remainder
// ring_index computes from them.
constexpr double kRingExactLimit = 4503599627370496.0;  // 2^52

// trunc(d) mod n for d >= 0 and n >= 1, inverse = 1.0 / n. A multiplication
// by the inverse stands in for an integer division per pixel: the quotient
// it gives is off by at most one, which the corrections undo.
inline uint32 ring_index(double d, int64 n, double inverse) {
  // Beyond 2^52 every double is a whole number and fmod is exact.
  if (!(d < kRingExactLimit)) return static_cast<uint32>(std::fmod(d, static_cast<double>(n)));
  const int64 q = static_cast<int64>(d);
  int64 k = q - static_cast<int64>(static_cast<double>(q) * inverse) * n;
  if (k < 0)
    k += n;
  else if (k >= n)
    k -= n;
  return static_cast<uint32>(k);
}

}  // namespace umbra
