// The colour-map chooser: which generator each kind selects, the extra draw
// of kind -1, and the size of what it hands back.
#include "compat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "ColorPrinter.h"
#include "colors.h"
#include "hsv.h"

namespace {

// Takes ownership: the entries are copied out before delete[] frees the array, so colors must come
// from new[] and hold at least n entries.
std::vector<rgb_color> take(rgb_color* colors, uint32 n) {
  std::vector<rgb_color> out(colors, colors + n);
  delete[] colors;
  return out;
}

// Seeding here starts the chooser at the seed's first draw, so a test can call srandom with the
// same seed and replay the draws itself.
std::vector<rgb_color> compat(unsigned seed, uint32 n, int32 kind, bool bright) {
  srandom(seed);
  return take(make_compat_colormap(n, kind, bright), n);
}

TEST(CompatColormap, UniformKindGivesTheHueSweep) {
  srandom(21);
  // S must be drawn before V, or each would get the other's value. Both lie in 0.66 to 0.99, as
  // random() % 34 is at most 33.
  const double S = (66 + random() % 34) / 100.0;
  const double V = (66 + random() % 34) / 100.0;
  const auto colors = compat(21, 64, 0, true);
  // The hues fit 359 * i / 64 cut to whole degrees: 5.6 gives 5, 16.8 gives 16, and entry 63 gives
  // 353, where a sweep of 360 would give 354.
  const int32 hues[] = {0, 5, 11, 16};
  for (int i = 0; i < 4; ++i) {
    rgb_color expected;
    hsv_to_rgb(hues[i], S, V, &expected);
    EXPECT_EQ(colors[i], expected) << i;
  }
  rgb_color last;
  hsv_to_rgb(353, S, V, &last);
  EXPECT_EQ(colors[63], last);
}

TEST(CompatColormap, EachKindIsItsGenerator) {
  struct Case {
    int32 kind;
    bool bright;
    void (*generate)(rgb_color*, int32*, bool);
  };
  // Kinds 7 and -5 are expected to act like kind 2. The uniform and smooth generators take no
  // bright flag, so their lambdas drop it.
  const Case cases[] = {
      {0, false, [](rgb_color* c, int32* n, bool) { make_uniform_colormap(c, n); }},
      {1, true, [](rgb_color* c, int32* n, bool) { make_smooth_colormap(c, n); }},
      {2, false, [](rgb_color* c, int32* n, bool b) { make_random_colormap(c, n, b); }},
      {2, true, [](rgb_color* c, int32* n, bool b) { make_random_colormap(c, n, b); }},
      {7, false, [](rgb_color* c, int32* n, bool b) { make_random_colormap(c, n, b); }},
      {-5, true, [](rgb_color* c, int32* n, bool b) { make_random_colormap(c, n, b); }},
  };
  for (const Case& k : cases) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(testing::Message() << "kind " << k.kind << " seed " << seed);
      srandom(seed);
      std::vector<rgb_color> expected(64);
      int32 count = 64;
      k.generate(expected.data(), &count, k.bright);
      // The caller always sees all entries: those a smooth path left out
      // are zero.
      for (int i = count; i < 64; ++i) EXPECT_EQ(expected[i], (rgb_color{0, 0, 0, 0}));
      EXPECT_EQ(compat(seed, 64, k.kind, k.bright), expected);
    }
  }
}

// Kind -1 draws the kind first, then the colours from the following draws.
TEST(CompatColormap, RandomKindDrawsOnceMore) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    srandom(seed);
    const int32 kind = static_cast<int32>(random() % 3);
    std::vector<rgb_color> expected(48);
    int32 count = 48;
    switch (kind) {
      case 0: make_uniform_colormap(expected.data(), &count); break;
      case 1: make_smooth_colormap(expected.data(), &count); break;
      default: make_random_colormap(expected.data(), &count, true); break;
    }
    // Meeting this draw again after the chooser has run shows that it used exactly as many draws
    // as the kind and its generator together.
    const long next = random();
    EXPECT_EQ(compat(seed, 48, -1, true), expected);
    EXPECT_EQ(random(), next);
  }
}

TEST(CompatColormap, EmptyMap) {
  srandom(4);
  const long first = random();
  srandom(4);
  // An empty map must take no draw, so the next value is still the first one of seed 4.
  delete[] make_compat_colormap(0, 2, false);
  delete[] make_compat_colormap(0, 1, false);
  EXPECT_EQ(random(), first);
}

}  // namespace
