// A rectangle whose four edges all belong to it.
#pragma once

#include <cmath>

#include "Point.h"
#include "SupportDefs.h"

// Holds four inclusive edges, so Width and Height are differences between edges, not pixel counts:
// left 0 and right 9 give a width of 9 but span 10 pixels. The default right and bottom of -1 make
// an empty rectangle that fails IsValid.
struct BRect {
  float left = 0;
  float top = 0;
  float right = -1;
  float bottom = -1;

  constexpr BRect() = default;
  constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  constexpr BRect(BPoint lt, BPoint rb) : left(lt.x), top(lt.y), right(rb.x), bottom(rb.y) {}

  void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }
  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  // Rounds up, so a width of 9.2 gives 10.
  int32 IntegerWidth() const { return static_cast<int32>(std::ceil(Width())); }
  int32 IntegerHeight() const { return static_cast<int32>(std::ceil(Height())); }
  bool IsValid() const { return left <= right && top <= bottom; }
  BPoint LeftTop() const { return BPoint(left, top); }
  BPoint RightBottom() const { return BPoint(right, bottom); }
  void InsetBy(float dx, float dy) { left += dx; top += dy; right -= dx; bottom -= dy; }
  void OffsetBy(float dx, float dy) { left += dx; top += dy; right += dx; bottom += dy; }
  // Right and bottom must move first, because they need the old left and top to keep the size.
  void OffsetTo(float x, float y) { right += x - left; bottom += y - top; left = x; top = y; }
  bool Contains(BPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  bool operator==(const BRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const BRect& o) const { return !(*this == o); }
};
