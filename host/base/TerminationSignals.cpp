#include "base/TerminationSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>  // sigabbrev_np
#include <unistd.h>

#include <string>

namespace umbra {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_signal = 0;
struct sigaction g_previous[3];
// The wake-up pipe: a byte written for each signal. Made once, kept for
// the process's life (a command may catch the signals more than once).
int g_wake[2] = {-1, -1};
bool g_caught = false;

void on_signal(int signal) {
  if (g_signal == 0) g_signal = signal;
  if (g_wake[1] >= 0) {
    const int saved = errno;
    const char byte = 0;
    // Full or failing, the pipe is readable already or cannot be helped.
    if (write(g_wake[1], &byte, 1) < 0) {
    }
    errno = saved;
  }
}

}  // namespace

TerminationSignals::TerminationSignals() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  // What an earlier catch left in the pipe is not news.
  char drained[64];
  while (g_wake[0] >= 0 && read(g_wake[0], drained, sizeof drained) > 0) {
  }
  g_caught = true;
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
  g_caught = false;
}

bool TerminationSignals::Requested() { return g_signal != 0; }

int TerminationSignals::Signal() { return g_signal; }

int TerminationSignals::WakeFd() { return g_caught ? g_wake[0] : -1; }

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
