#include "CaseRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "plugin/ModuleInstance.h"
#include "run/OfflineRun.h"

#if defined(__SANITIZE_ADDRESS__)
#define UMBRA_SWEEP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UMBRA_SWEEP_ASAN 1
#endif
#endif

#ifdef UMBRA_SWEEP_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace umbra::sweep {

namespace {

constexpr int kLeakStatus = 86;
constexpr size_t kOutputLimit = 16384;
// A leak check scans the whole heap; once every few cases keeps its cost
// small, and a leak found is pinned on its case by running each alone.
constexpr size_t kLeakCheckEvery = 16;

// What the child tells the parent through the progress pipe.
constexpr int32 kChecked = -2;  // a leak check found nothing
constexpr int32 kDone = -1;     // every case ran

struct ProcessSize {
  size_t virtualBytes = 0;
  size_t residentBytes = 0;
};

ProcessSize process_size(pid_t pid) {
  ProcessSize out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  size_t pagesVirtual = 0, pagesResident = 0;
  if (in >> pagesVirtual >> pagesResident) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    out.virtualBytes = pagesVirtual * page;
    out.residentBytes = pagesResident * page;
  }
  return out;
}

void tell(int fd, int32 message) {
  while (::write(fd, &message, sizeof message) < 0 && errno == EINTR) {
  }
}

bool leaks_found() {
#ifdef UMBRA_SWEEP_ASAN
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

[[noreturn]] void child(const Plugin& plugin, const std::vector<const SweepCase*>& cases, size_t from, size_t to,
                        const CaseLimits& limits, int progressFd, int errorFd) {
  const int devnull = ::open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDOUT_FILENO);  // Fringe prints a line per frame
  }
  ::dup2(errorFd, STDERR_FILENO);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
#ifndef UMBRA_SWEEP_ASAN
  // The sanitizers reserve terabytes of address space, so only a plain
  // build can bound memory this way; the parent watches the resident size
  // in both builds.
  const size_t base = process_size(::getpid()).virtualBytes;
  const rlimit memory{base + limits.memoryBytes, base + limits.memoryBytes};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  size_t sinceCheck = 0;
  for (size_t i = from; i < to; ++i) {
    // Standard error holds the report of this case only.
    ::ftruncate(STDERR_FILENO, 0);
    ::lseek(STDERR_FILENO, 0, SEEK_SET);
    tell(progressFd, static_cast<int32>(i));
    ::alarm(static_cast<unsigned>(limits.seconds));
    run_case_here(plugin, *cases[i]);
    ::alarm(0);
    if (limits.checkLeaks && (++sinceCheck == kLeakCheckEvery || i + 1 == to)) {
      if (leaks_found()) ::_exit(kLeakStatus);
      tell(progressFd, kChecked);
      sinceCheck = 0;
    }
  }
  tell(progressFd, kDone);
  ::_exit(0);
}

std::string read_output(int fd) {
  std::string out(kOutputLimit, '\0');
  const ssize_t n = ::pread(fd, out.data(), out.size(), 0);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// How one child ended.
struct BatchEnd {
  size_t finished = 0;       // cases from `from` on that ran to their end
  size_t checkedUpTo = 0;    // cases before this one passed a leak check
  bool done = false;         // all cases ran
  CaseResult failure;        // of case `from + finished` (or the unchecked ones for a leak)
};

CaseResult system_failure(const char* what) {
  CaseResult r;
  r.kind = CaseResult::Kind::kExited;
  r.code = -1;
  r.output = std::string(what) + ": " + std::strerror(errno);
  return r;
}

BatchEnd run_batch(const Plugin& plugin, const std::vector<const SweepCase*>& cases, size_t from, size_t to,
                   const CaseLimits& limits) {
  BatchEnd end;
  end.checkedUpTo = from;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    end.failure = system_failure("pipe");
    return end;
  }
  const int errorFd = ::memfd_create("sweep-case-stderr", MFD_CLOEXEC);
  if (errorFd < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    end.failure = system_failure("memfd_create");
    return end;
  }
  const size_t baseResident = process_size(::getpid()).residentBytes;
  size_t caseResident = baseResident;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    end.failure = system_failure("fork");
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(errorFd);
    return end;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    // The parent reads without waiting; the child must never drop a word.
    ::fcntl(pipeFds[1], F_SETFL, 0);
    child(plugin, cases, from, to, limits, pipeFds[1], errorFd);
  }
  ::close(pipeFds[1]);
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

  using Clock = std::chrono::steady_clock;
  Clock::time_point caseStart = Clock::now();
  size_t current = from;
  int status = 0;
  CaseResult::Kind killedFor = CaseResult::Kind::kPassed;
  auto drain = [&] {
    int32 message;
    while (::read(pipeFds[0], &message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
      if (message == kDone) {
        end.done = true;
        end.finished = to - from;
      } else if (message == kChecked) {
        end.checkedUpTo = current + 1;
      } else {
        current = static_cast<size_t>(message);
        end.finished = current - from;
        caseStart = Clock::now();
        // What a case may use is counted from where it starts: memory that
        // earlier cases freed may stay with the process.
        caseResident = std::max(baseResident, process_size(pid).residentBytes);
      }
    }
  };
  while (true) {
    drain();
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (process_size(pid).residentBytes > caseResident + limits.memoryBytes) {
      killedFor = CaseResult::Kind::kMemory;
    } else if (Clock::now() - caseStart > std::chrono::seconds(limits.seconds + 2)) {
      killedFor = CaseResult::Kind::kTimeout;
    }
    if (killedFor != CaseResult::Kind::kPassed) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    pollfd p[2] = {{pipeFds[0], POLLIN, 0}, {pidFd, POLLIN, 0}};
    ::poll(p, pidFd >= 0 ? 2 : 1, 20);
  }
  drain();
  if (pidFd >= 0) ::close(pidFd);
  ::close(pipeFds[0]);

  CaseResult& r = end.failure;
  if (!end.done) {
    r.output = read_output(errorFd);
    if (killedFor != CaseResult::Kind::kPassed) {
      r.kind = killedFor;
    } else if (WIFSIGNALED(status)) {
      r.code = WTERMSIG(status);
      r.kind = r.code == SIGALRM ? CaseResult::Kind::kTimeout : CaseResult::Kind::kSignal;
      // Past the address-space bound, new throws and the case aborts.
      if (r.code == SIGABRT && r.output.find("std::bad_alloc") != std::string::npos)
        r.kind = CaseResult::Kind::kMemory;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kLeakStatus) {
      // The current case ran to its end; the leak lies in one of the
      // cases since the last check.
      r.kind = CaseResult::Kind::kLeak;
      end.finished = current + 1 - from;
    } else {
      r.kind = CaseResult::Kind::kExited;
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  ::close(errorFd);
  return end;
}

}  // namespace

std::string CaseResult::Describe() const {
  std::string what;
  switch (kind) {
    case Kind::kPassed: what = "passed"; break;
    case Kind::kExited: what = "exited with status " + std::to_string(code); break;
    case Kind::kSignal: what = std::string("killed by signal ") + std::to_string(code) + " (" + strsignal(code) + ")"; break;
    case Kind::kTimeout: what = "took longer than the time bound"; break;
    case Kind::kMemory: what = "used more memory than the bound"; break;
    case Kind::kLeak: what = "leaked memory"; break;
  }
  if (onlyAfterOthers) what += " (only after other cases in the same process; alone it passes)";
  return what;
}

void run_case_here(const Plugin& plugin, const SweepCase& c) {
  OfflineRunSetup setup;
  setup.size = c.size;
  setup.preview = c.preview;
  OfflineRun run(setup);
  ModuleInstance instance(plugin, build_record(c.record), c.seed);
  run.Run(instance.saver(), [&](int32 draws) { return draws < c.frames; });
  run.Stop(instance.saver());
  (void)instance.Save();
  (void)instance.Info();
}

std::vector<CaseResult> run_cases(const Plugin& plugin, const std::vector<const SweepCase*>& cases,
                                  const CaseLimits& limits) {
  std::vector<CaseResult> results(cases.size());
  auto alone = [&](size_t i) {
    BatchEnd e = run_batch(plugin, cases, i, i + 1, limits);
    return e.done ? CaseResult{} : e.failure;
  };
  // Cases that ran to their end but were not leak-checked, because the
  // child died of a later case first, or whose check found a leak: one
  // child runs them again; if that one fails, each runs alone to tell.
  // `suspect` is the case a leak is pinned on when none leaks alone.
  auto recheck = [&](size_t from, size_t to, const CaseResult* leak) {
    if (from >= to) return;
    if (!leak && run_batch(plugin, cases, from, to, limits).done) return;
    bool pinned = false;
    for (size_t i = from; i < to; ++i) {
      results[i] = alone(i);
      pinned = pinned || !results[i].ok();
    }
    if (!pinned && leak) {
      results[to - 1] = *leak;
      results[to - 1].onlyAfterOthers = true;
    }
  };
  size_t next = 0;
  while (next < cases.size()) {
    const BatchEnd e = run_batch(plugin, cases, next, cases.size(), limits);
    if (e.done) break;
    if (e.failure.kind == CaseResult::Kind::kLeak) {
      const size_t last = next + e.finished;
      recheck(e.checkedUpTo, last, &e.failure);
      next = last;
      continue;
    }
    const size_t failed = next + e.finished;
    if (failed == next) {
      // It was the first case of its child: its failure is its own.
      results[failed] = e.failure;
    } else {
      CaseResult own = alone(failed);
      if (own.ok()) {
        own = e.failure;
        own.onlyAfterOthers = true;
      }
      results[failed] = own;
    }
    if (limits.checkLeaks) recheck(e.checkedUpTo, failed, nullptr);
    next = failed + 1;
  }
  return results;
}

}  // namespace umbra::sweep
