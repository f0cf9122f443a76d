// Colours, patterns and colour spaces.
#pragma once

#include "SupportDefs.h"

struct rgb_color {
  uint8 red;
  uint8 green;
  uint8 blue;
  uint8 alpha;

  bool operator==(const rgb_color& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

// Only the two solid patterns exist: every pixel in the high or the low colour.
struct pattern {
  uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;

inline bool is_low_pattern(const pattern& p) { return p.data[0] == 0; }

enum color_space : uint32 {
  B_NO_COLOR_SPACE = 0,
  B_RGB32 = 0x0008,
  B_RGBA32 = 0x2008,
};
