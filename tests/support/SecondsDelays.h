// Delays that modules store in whole seconds, and the tick each must make:
// seconds times a million, taken as unsigned and multiplied in 64 bits.
#pragma once

#include <climits>

#include "SupportDefs.h"

namespace umbra::test {

struct SecondsDelay {
  int32 stored;
  bigtime_t tick;
};

inline constexpr SecondsDelay kSecondsDelays[] = {{0, 0},
                                                  {1, 1000000},
                                                  {4295, 4295000000LL},
                                                  {-1, 4294967295000000LL},
                                                  {INT32_MIN, 2147483648000000LL}};

}  // namespace umbra::test
