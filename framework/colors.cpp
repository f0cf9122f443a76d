#include "colors.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hsv.h"

namespace {

// Paths use at most this many points; the working arrays hold one more.
constexpr int32 kMaxPathPoints = 49;
constexpr int32 kPathSlots = 50;

void clear_colors(rgb_color* colors, int32 count) {
  if (count > 0) std::memset(colors, 0, sizeof(rgb_color) * static_cast<size_t>(count));
}

// Distance of two hues the shorter way round, as a fraction of a full turn.
double hue_distance(double fraction) { return fraction > 0.5 ? 1.0 - fraction : fraction; }

}  // namespace

void make_color_ramp(int32 ha, double sa, double va, int32 hb, double sb, double vb,
                     rgb_color* colors, int32* count, bool closed) {
  const int32 total = *count;
  // Even a closed ramp of 0 colours would compute one; the caller's array has
  // no room for it.
  if (total <= 0) return;
  clear_colors(colors, total);

  const int32 n = closed ? total / 2 + 1 : total;
  // The hue difference in double so extreme hues cannot overflow.
  const double dh = (static_cast<double>(hb) - static_cast<double>(ha)) / n;
  const double ds = (sb - sa) / n;
  const double dv = (vb - va) / n;
  for (int32 i = 0; i < n; ++i)
    hsv_to_rgb(static_cast<int32>(ha + i * dh), sa + i * ds, va + i * dv, &colors[i]);

  if (closed)
    for (int32 i = n; i < total; ++i) colors[i] = colors[total - i];
}

void make_color_path(int32 npoints, const int32* h, const double* s, const double* v,
                     rgb_color* colors, int32* count) {
  if (npoints <= 0) {
    // No points (or a nonsensical count): no path, and nothing to read.
    *count = 0;
    return;
  }
  if (npoints == 2) {
    make_color_ramp(h[0], s[0], v[0], h[1], s[1], v[1], colors, count, true);
    return;
  }
  const int32 n = npoints > kMaxPathPoints ? kMaxPathPoints : npoints;
  const int32 total = *count;

  double dh[kPathSlots];
  double len[kPathSlots];
  double frac[kPathSlots];
  int32 ncol[kPathSlots];
  double hstep[kPathSlots];
  double sstep[kPathSlots];
  double vstep[kPathSlots];

  double length = 0.0;
  for (int32 i = 0; i < n; ++i) {
    const int32 j = (i + 1) % n;
    dh[i] = hue_distance(std::fabs(static_cast<double>(h[i]) - static_cast<double>(h[j])) / 360.0);
    const double ds = s[j] - s[i];
    const double dv = v[j] - v[i];
    len[i] = std::sqrt(dh[i] * dh[i] + ds * ds + dv * dv);
    length += len[i];
  }
  // A single point, or points all alike: there is no path to share out.
  // Also refuses NaN lengths, which fail the comparison below.
  if (!(length >= 0.0001)) {
    *count = 0;
    return;
  }

  double sum = 0.0;
  for (int32 i = 0; i < n; ++i) {
    frac[i] = len[i] / length;
    sum += frac[i];
  }
  if (sum < 0.99999 || sum > 1.00001) {
    *count = 0;
    return;
  }

  for (int32 i = 0; i < n; ++i) {
    const int32 j = (i + 1) % n;
    ncol[i] = static_cast<int32>(std::floor(total * frac[i]));
    if (ncol[i] > 0) {
      hstep[i] = dh[i] / ncol[i] * 360.0;
      sstep[i] = (s[j] - s[i]) / ncol[i];
      vstep[i] = (v[j] - v[i]) / ncol[i];
    }
  }

  clear_colors(colors, total);

  int32 k = 0;
  for (int32 i = 0; i < n; ++i) {
    if (ncol[i] <= 0) continue;
    const int32 j = (i + 1) % n;
    const int64_t d = static_cast<int64_t>(h[j]) - h[i];
    int32 dir = d >= 0 ? 1 : -1;
    if (d < -180 || d > 180) dir = -dir;
    // The shares are rounded down, so they cannot add up to more than the
    // array; the bound guards against a rounding surprise all the same.
    for (int32 m = 0; m < ncol[i] && k < total; ++m) {
      double hue = h[i] + m * hstep[i] * dir;
      if (hue < 0.0) hue += 360.0;
      if (hue > 360.0) hue -= 360.0;
      hsv_to_rgb(static_cast<int32>(hue), s[i] + m * sstep[i], v[i] + m * vstep[i], &colors[k]);
      ++k;
    }
  }
  if (k < *count) *count = k;
}

void make_color_loop(int32 ha, double sa, double va, int32 hb, double sb, double vb, int32 hc,
                     double sc, double vc, rgb_color* colors, int32* count) {
  const int32 h[3] = {ha, hb, hc};
  const double s[3] = {sa, sb, sc};
  const double v[3] = {va, vb, vc};
  make_color_path(3, h, s, v, colors, count);
}

void make_smooth_colormap(rgb_color* colors, int32* count) {
  const int32 n = *count;
  if (n <= 0) return;

  const long pick = random() % 20;
  int32 npoints;
  if (pick <= 5)
    npoints = 2;
  else if (pick <= 15)
    npoints = 3;
  else if (pick <= 18)
    npoints = 4;
  else
    npoints = 5;

  int32 h[kPathSlots];
  double s[kPathSlots];
  double v[kPathSlots];
  for (;;) {
    double ssum = 0.0;
    double vsum = 0.0;
    for (int32 i = 0; i < npoints; ++i) {
      for (;;) {
        h[i] = static_cast<int32>(random() % 360);
        s[i] = random() / 4294967295.0;
        v[i] = 0.2 + 0.8 * random() / 4294967295.0;
        if (i == 0) break;
        // The last point closes the loop, so it must also stand apart from
        // the first.
        const int32 other = i == npoints - 1 ? 0 : i - 1;
        const double dh = hue_distance(std::fabs(h[other] / 360.0 - h[i] / 360.0));
        const double ds = s[other] - s[i];
        const double dv = v[other] - v[i];
        if (std::sqrt(dh * dh + ds * ds + dv * dv) >= 0.2) break;
      }
      ssum += s[i];
      vsum += v[i];
    }
    if (ssum / npoints >= 0.2 && vsum / npoints >= 0.3) break;
  }

  int32 made = n;
  make_color_path(npoints, h, s, v, colors, &made);
  *count = made;
}

void make_uniform_colormap(rgb_color* colors, int32* count) {
  const double s = (66 + random() % 34) / 100.0;
  const double v = (66 + random() % 34) / 100.0;
  if (*count > 0) make_color_ramp(0, s, v, 359, s, v, colors, count, false);
}

void make_random_colormap(rgb_color* colors, int32* count, bool bright) {
  const int32 n = *count;
  if (n <= 0) return;
  // Each draw has its own statement: the order of draws is part of the
  // result, and the order of evaluating function arguments is not fixed.
  for (int32 i = 0; i < n; ++i) {
    if (bright) {
      const int32 h = static_cast<int32>(random() % 360);
      const double s = (30 + random() % 70) / 100.0;
      const double v = (66 + random() % 34) / 100.0;
      hsv_to_rgb(h, s, v, &colors[i]);
    } else {
      const uint8 r = static_cast<uint8>(random() % 255);
      const uint8 g = static_cast<uint8>(random() % 255);
      const uint8 b = static_cast<uint8>(random() % 255);
      colors[i] = rgb_color{r, g, b, 255};
    }
  }
  *count = n;
}

void rotate_colors(rgb_color* colors, int32 n, int32 distance) {
  if (n <= 1) return;
  rgb_color* rotated = new rgb_color[static_cast<size_t>(n)];
  const int32 d = distance % n;
  for (int32 i = 0; i < n; ++i) {
    int64_t j = static_cast<int64_t>(i) - d;
    if (j >= n) j -= n;
    if (j < 0) j += n;
    rotated[i] = colors[j];
  }
  std::memcpy(colors, rotated, sizeof(rgb_color) * static_cast<size_t>(n));
  delete[] rotated;
}
