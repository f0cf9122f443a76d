// A run given a seed must repeat exactly, also in what a module draws while
// it is being constructed, before the host's own srandom.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Clock.h"
#include "run/OfflineRun.h"
#include "Umbra.h"

namespace {

TEST(OfflineSeed, ConstructionSeedsFromTheGivenSeed) {
  umbra::OfflineRunSetup setup;
  setup.size = umbra::ViewSize{8, 8};
  setup.seed = 1234;
  std::vector<long> drawn;
  for (int round = 0; round < 2; ++round) {
    umbra::OfflineRun run(setup);
    EXPECT_EQ(umbra::clock().CalendarSeconds(), 1234);
    BMessage empty;
    Umbra module(&empty, 1);
    drawn.push_back(random());
  }
  srandom(1234);
  EXPECT_EQ(drawn[0], random());
  EXPECT_EQ(drawn[0], drawn[1]);
}

TEST(OfflineSeed, WithoutASeedConstructionFollowsTheCalendar) {
  umbra::OfflineRunSetup setup;
  setup.size = umbra::ViewSize{8, 8};
  umbra::OfflineRun run(setup);
  const int64 before = static_cast<int64>(time(nullptr));
  const int64 seen = umbra::clock().CalendarSeconds();
  EXPECT_GE(seen, before);
  EXPECT_LE(seen, before + 1);
}

}  // namespace
