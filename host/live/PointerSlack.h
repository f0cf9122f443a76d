// The one rule for when the pointer's move is input that ends a screen
// saver (a full-screen run, the saver's black cover): a move farther than a
// few pixels from where the pointer was when the watch began. A mouse on a
// desk that a door shakes does not end it; a hand on it does.
#pragma once

#include "SupportDefs.h"

namespace umbra {

class PointerSlack {
 public:
  // Pixels, in any direction.
  static constexpr int32 kPixels = 5;

  // Where the pointer is as the watch begins.
  void Start(int32 x, int32 y) {
    fKnown = true;
    fX = x;
    fY = y;
  }
  // Where the pointer is not known yet: the first place it is seen at is
  // where the watch begins.
  void Forget() { fKnown = false; }
  // The pointer is at (x, y) now: true when that is beyond the slack.
  bool Beyond(int32 x, int32 y) {
    if (!fKnown) {
      Start(x, y);
      return false;
    }
    const int64 dx = static_cast<int64>(x) - fX, dy = static_cast<int64>(y) - fY;
    return dx * dx + dy * dy > static_cast<int64>(kPixels) * kPixels;
  }

 private:
  bool fKnown = false;
  int32 fX = 0, fY = 0;
};

}  // namespace umbra
