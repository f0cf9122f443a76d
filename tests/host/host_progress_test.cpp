// The estimate of the time left on the progress line.
#include <gtest/gtest.h>

#include "base/Progress.h"

namespace umbra {
namespace {

TEST(Progress, TimeLeftIsTheRateSoFarOverWhatRemains) {
  struct Case {
    bigtime_t elapsed;
    int64 done, total;
    const char* text;
  };
  const Case cases[] = {
      {2000000, 10, 20, ", about 2 s left"},
      {1000000, 1, 100, ", about 1 min 39 s left"},
      {10000000, 1, 1000, ", about 2 h 46 min left"},
      {3000000, 3, 4, ", about 1 s left"},
      // Too early, nothing done yet, or done: no estimate.
      {999999, 10, 20, ""},
      {5000000, 0, 20, ""},
      {5000000, 20, 20, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(time_left_text(c.elapsed, c.done, c.total), c.text) << c.elapsed << " " << c.done << "/" << c.total;
}

}  // namespace
}  // namespace umbra
