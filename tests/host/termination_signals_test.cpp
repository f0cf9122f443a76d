// The termination signals' wake-up: a wait that starts after a signal came
// ends at once, and a new catch starts with nothing to report.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include "base/TerminationSignals.h"

namespace umbra {
namespace {

bool readable(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, waitMs) == 1 && (p.revents & POLLIN) != 0;
}

TEST(TerminationSignals, ASignalBeforeAWaitEndsItAndANewCatchForgetsIt) {
  EXPECT_EQ(TerminationSignals::WakeFd(), -1) << "nothing to wait on while the signals are not caught";
  {
    TerminationSignals caught;
    ASSERT_GE(TerminationSignals::WakeFd(), 0);
    EXPECT_FALSE(readable(TerminationSignals::WakeFd(), 0));
    raise(SIGTERM);
    EXPECT_TRUE(TerminationSignals::Requested());
    // The signal came before the wait: the wait ends anyway, and stays so.
    EXPECT_TRUE(readable(TerminationSignals::WakeFd(), 2000));
    EXPECT_TRUE(readable(TerminationSignals::WakeFd(), 0));
  }
  EXPECT_EQ(TerminationSignals::WakeFd(), -1);
  TerminationSignals again;
  EXPECT_FALSE(TerminationSignals::Requested());
  EXPECT_FALSE(readable(TerminationSignals::WakeFd(), 0)) << "the last catch's signal is not news";
}

}  // namespace
}  // namespace umbra
