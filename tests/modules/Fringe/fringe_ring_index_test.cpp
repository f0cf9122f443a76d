// The ring index stands in for trunc(d) mod n without a division; it must
// agree with the division everywhere, most of all next to multiples of n.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ring_index.h"

namespace {

uint32 by_division(double d, int64 n) {
  return static_cast<uint32>(static_cast<uint64>(d) % static_cast<uint64>(n));
}

TEST(RingIndex, AgreesWithIntegerRemainder) {
  for (const int64 n : {1LL, 2LL, 3LL, 7LL, 64LL, 100LL, 255LL, 65535LL, 65536LL}) {
    SCOPED_TRACE(n);
    const double inverse = 1.0 / static_cast<double>(n);
    // Around multiples of n, small and large, and fractions just below them.
    for (const double base : {0.0, 1.0, 1e6, 1e9, 4e12, 1e15, 4.5e15}) {
      const double m = std::floor(base / static_cast<double>(n)) * static_cast<double>(n);
      for (int delta = -2; delta <= 2; ++delta) {
        const double d = m + delta;
        if (d < 0) continue;
        EXPECT_EQ(umbra::ring_index(d, n, inverse), by_division(d, n)) << d;
        const double below = std::nextafter(d, 0.0);
        if (below >= 0) {
          EXPECT_EQ(umbra::ring_index(below, n, inverse), by_division(below, n));
        }
      }
    }
    srandom(static_cast<unsigned>(n));
    for (int i = 0; i < 20000; ++i) {
      const double d = static_cast<double>(random()) * random() / (1 + random() % 50);
      ASSERT_EQ(umbra::ring_index(d, n, inverse), by_division(d, n)) << d;
    }
  }
}

// Past 2^52 the remainder is still exact (every such double is whole).
TEST(RingIndex, HugeDistances) {
  for (const double d : {4503599627370496.0, 9007199254740993.0, 1e18, 9.2e18, 1e30}) {
    const int64 n = 65536;
    const uint32 k = umbra::ring_index(d, n, 1.0 / 65536);
    EXPECT_LT(k, 65536u);
    EXPECT_EQ(k, static_cast<uint32>(std::fmod(d, 65536.0)));
  }
  EXPECT_EQ(umbra::ring_index(1e18, 64, 1.0 / 64), by_division(1e18, 64));
}

}  // namespace
