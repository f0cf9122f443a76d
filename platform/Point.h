// A point in view coordinates.
#pragma once

// A pair of float coordinates starting at the origin. Comparison is exact, with no tolerance, so
// two results that differ only by rounding count as unequal.
struct BPoint {
  float x = 0;
  float y = 0;

  constexpr BPoint() = default;
  constexpr BPoint(float px, float py) : x(px), y(py) {}
  void Set(float px, float py) { x = px; y = py; }
  bool operator==(const BPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const BPoint& o) const { return !(*this == o); }
  BPoint operator+(const BPoint& o) const { return BPoint(x + o.x, y + o.y); }
  BPoint operator-(const BPoint& o) const { return BPoint(x - o.x, y - o.y); }
};
