#include "run/ModuleCall.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace umbra {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

struct sigaction g_previous[sizeof kCrashSignals / sizeof kCrashSignals[0]];
bool g_installed = false;
std::atomic<bool> g_reporting{false};

// write(2) of a whole text; what a signal handler may call.
void write_all(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void on_crash(int signal, siginfo_t* info, void*) {
  const char* call = ModuleCall::Current();
  if (call && g_reporting.load()) {
    const char* module = ModuleCall::Module();
    write_all("umbra: ");
    write_all(module ? module : "the module");
    write_all(" crashed in ");
    write_all(call);
    write_all(" (");
    write_all(crash_signal_name(signal));
    write_all(")\n");
    ::_exit(1);
  }
  // Not the module's: as if this handler were not there. A fault returns
  // to its instruction and faults again under the handler from before; a
  // signal that was sent is sent again.
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] == signal) ::sigaction(signal, &g_previous[i], nullptr);
  }
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void on_exit() {
  const char* call = ModuleCall::Current();
  if (!call || !g_reporting.load()) return;
  const char* module = ModuleCall::Module();
  write_all("umbra: ");
  write_all(module ? module : "the module");
  write_all(" called exit in ");
  write_all(call);
  write_all("\n");
  ::_exit(1);
}

}  // namespace

const char* crash_signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    case SIGTRAP: return "Trace/breakpoint trap";
    case SIGSYS: return "Bad system call";
    default: return nullptr;
  }
}

void report_module_crashes() {
  g_reporting.store(true);
  if (g_installed) return;
  g_installed = true;
  // A stack of its own, so that a stack overflow can be reported. Kept for
  // the life of the process.
  static std::vector<char> stack(std::max<size_t>(SIGSTKSZ, 64 * 1024));
  stack_t alternate{};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action{};
  action.sa_sigaction = on_crash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &action, &g_previous[i]);
  std::atexit(on_exit);
}

void leave_module_crashes_to_the_system() {
  g_reporting.store(false);
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kCrashSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace umbra
