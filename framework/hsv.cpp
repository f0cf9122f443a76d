#include "hsv.h"

namespace {

// NaN fails both comparisons, so it is caught by the first test and becomes 0
// rather than reaching an undefined float-to-integer conversion.
double clamp_unit(double x) {
  if (!(x >= 0.0)) return 0.0;
  if (x > 1.0) return 1.0;
  return x;
}

uint8 channel_byte(double c) { return static_cast<uint8>(static_cast<int32>(c * 255.0) & 0xFF); }

}  // namespace

void hsv_to_rgb(int32 h, double s, double v, rgb_color* out) {
  s = clamp_unit(s);
  v = clamp_unit(v);
  int32 wrapped = h % 360;
  // A negative hue would give a negative sector fraction and channels outside
  // 0..1; turning it into the same angle counted upwards keeps them in range.
  if (wrapped < 0) wrapped += 360;
  const double sector = wrapped / 60.0;
  const int32 i = static_cast<int32>(sector);
  const double f = sector - i;
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - s * f);
  const double t = v * (1.0 - s * (1.0 - f));

  double r, g, b;
  switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  out->red = channel_byte(r);
  out->green = channel_byte(g);
  out->blue = channel_byte(b);
  out->alpha = 255;
}

void rgb_to_hsv(rgb_color color, int32* h, double* s, double* v) {
  const double r = color.red / 255.0;
  const double g = color.green / 255.0;
  const double b = color.blue / 255.0;

  // Ties go to the earlier channel: red, then green, then blue.
  enum { kRed, kGreen, kBlue } largest = kRed;
  double hi = r;
  if (g > hi) { hi = g; largest = kGreen; }
  if (b > hi) { hi = b; largest = kBlue; }
  double lo = r;
  if (g < lo) lo = g;
  if (b < lo) lo = b;

  const double d = hi - lo;
  *v = hi;
  if (d == 0.0) {
    *h = 0;
    *s = 0.0;
    return;
  }
  *s = d / hi;
  double position;
  switch (largest) {
    case kRed: position = (g - b) / d; break;
    case kGreen: position = 2.0 + (b - r) / d; break;
    default: position = 4.0 + (r - g) / d; break;
  }
  if (position < 0.0) position += 6.0;
  *h = static_cast<int32>(position * 60.0);
}
