#include "base/TerminationSignals.h"

#include <signal.h>

namespace umbra {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_requested = 0;
struct sigaction g_previous[3];

void on_signal(int) { g_requested = 1; }

}  // namespace

TerminationSignals::TerminationSignals() {
  g_requested = 0;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress returns early, so the run sees the
  // request at once.
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool TerminationSignals::Requested() { return g_requested != 0; }

}  // namespace umbra
