#include "base/TerminationSignals.h"

#include <signal.h>
#include <string.h>  // sigabbrev_np

#include <string>

namespace umbra {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_signal = 0;
struct sigaction g_previous[3];

void on_signal(int signal) {
  if (g_signal == 0) g_signal = signal;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  g_signal = 0;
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

bool TerminationSignals::Requested() { return g_signal != 0; }

int TerminationSignals::Signal() { return g_signal; }

void TerminationSignals::ThrowIfRequested() {
  if (const int signal = g_signal) throw interrupted(signal);
}

HostError interrupted(int signal) {
  // The signals that end a command the clean way, by their names (glibc's
  // sigabbrev_np is not everywhere this layer is built, the browser's
  // program among them).
  const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : nullptr;
  return HostError(128 + signal, name ? std::string("interrupted by ") + name
                                      : "interrupted by signal " + std::to_string(signal));
}

void ignore_broken_pipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace umbra
