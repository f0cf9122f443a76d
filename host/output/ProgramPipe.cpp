/*
 * Runs a child program fed through a pipe and reports how it ended. The constructor spawns it,
 * Write fills the pipe, and Finish closes the pipe, reaps the child and joins its exit status with
 * the last line of its captured errors. fInput and fPid carry the state between these calls: -1
 * means closed or reaped, so the destructor's Kill has nothing left to do after Finish. SIGPIPE is
 * ignored in the whole process from construction to destruction.
 */
#include "output/ProgramPipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/HostError.h"

extern char** environ;

namespace fs = std::filesystem;

namespace umbra {

namespace {

// A bigger pipe than the default 64 KiB means fewer switches between the
// host and the program for frames of several megabytes.
constexpr int kPipeSize = 1 << 20;
// What Finish reports of the program's own words: its last line, from the
// end of what it wrote.
constexpr off_t kErrorTail = 4096;

// The regular-file test matters because access with X_OK also succeeds on folders that can be
// searched.
bool is_executable_file(const fs::path& file) {
  struct stat st;
  return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
}

// The reset to -1 keeps a second call from closing an unrelated file that has since been given the
// same number.
void close_if_open(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

fs::path find_program(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? fs::path(name) : fs::path();
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t begin = 0;
  // The <= lets a trailing colon count as an empty entry: for "/a:" the second pass starts at 3,
  // the size, and tries the current folder.
  while (begin <= path.size()) {
    size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    // An empty entry is the current folder, as for the shell.
    const fs::path folder = end > begin ? fs::path(path.substr(begin, end - begin)) : fs::path(".");
    const fs::path file = folder / name;
    if (is_executable_file(file)) return file;
    begin = end + 1;
  }
  return {};
}

ProgramPipe::ProgramPipe(const fs::path& program, const std::vector<std::string>& args, int fd3)
    : fName(program.filename().string()) {
  // Writing to a program that has ended must be an error to report, not the
  // end of the host. The program itself gets the default action back.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &fSavedPipeAction);

  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
  // open and never see its end.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    // Saved first, since later calls may change errno. The destructor does not run when a
    // constructor throws, so the signal action is restored by hand.
    const int error = errno;
    sigaction(SIGPIPE, &fSavedPipeAction, nullptr);
    throw failure("cannot start " + fName + ": " + std::strerror(error));
  }
  fcntl(pipeFds[1], F_SETPIPE_SZ, kPipeSize);  // a smaller pipe only costs speed
  fInput = pipeFds[1];
  // A memory file takes the child's messages without the host having to drain them, as a second
  // pipe would require.
  fErrors = memfd_create("umbra-program-errors", MFD_CLOEXEC);

  std::vector<std::string> argStrings{program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into argStrings, which must not change from here until the spawn.
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (fErrors >= 0)
    posix_spawn_file_actions_adddup2(&actions, fErrors, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Comes last because the pipe or the error file may itself have number 3; both have been copied
  // to 0 and 2 by now.
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // An ignored signal stays ignored across exec, and so does a blocked one, hence the empty mask
  // as well.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  const int spawned = posix_spawn(&fPid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // With the host's read end closed, writing to a child that has gone fails with EPIPE instead of
  // filling the pipe and blocking.
  close(pipeFds[0]);
  if (spawned != 0) {
    fPid = -1;
    close_if_open(&fInput);
    close_if_open(&fErrors);
    sigaction(SIGPIPE, &fSavedPipeAction, nullptr);
    throw failure("cannot start " + program.string() + ": " + std::strerror(spawned));
  }
}

ProgramPipe::~ProgramPipe() {
  Kill();
  close_if_open(&fErrors);
  sigaction(SIGPIPE, &fSavedPipeAction, nullptr);
}

void ProgramPipe::Kill() {
  close_if_open(&fInput);
  // The guard also matters for kill itself, where a pid of -1 would address every process the host
  // may signal.
  if (fPid > 0) {
    kill(fPid, SIGKILL);
    wait_for(fPid);
    fPid = -1;
  }
}

bool ProgramPipe::Write(const void* data, size_t size) {
  if (fInput < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  // A write may take only part of the bytes, so the loop goes on from where it stopped.
  while (size > 0) {
    const ssize_t n = write(fInput, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      // EPIPE: the program has gone; anything else is no better.
      close_if_open(&fInput);
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string ProgramPipe::Finish() {
  // The child must see the end of its input before the wait, or both sides would wait for each
  // other.
  close_if_open(&fInput);
  if (fPid <= 0) return fName + " is not running";
  const int status = wait_for(fPid);
  fPid = -1;
  std::string outcome;
  if (status < 0) {
    outcome = fName + " could not be waited for";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return {};
  } else if (WIFEXITED(status)) {
    outcome = fName + " failed with status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* what = sigdescr_np(signal);
    outcome = fName + " was killed by signal " + std::to_string(signal) + (what ? std::string(" (") + what + ")" : "");
  } else {
    outcome = fName + " ended abnormally";
  }
  // Read only after the wait, when the child has written its last words.
  const std::string tail = ErrorTail();
  return tail.empty() ? outcome : outcome + ": " + tail;
}

std::string ProgramPipe::ErrorTail() const {
  if (fErrors < 0) return {};
  // Seeking to the end gives the size. With 10000 bytes, reading starts at 5904 and takes the last
  // 4096.
  const off_t end = lseek(fErrors, 0, SEEK_END);
  if (end <= 0) return {};
  const off_t start = end > kErrorTail ? end - kErrorTail : 0;
  std::string text(static_cast<size_t>(end - start), '\0');
  const ssize_t n = pread(fErrors, text.data(), text.size(), start);
  if (n <= 0) return {};
  text.resize(static_cast<size_t>(n));
  // The last line that says something, without its line break.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // "one\ntwo\n" has lost its final break by now, so the cut leaves "two"; text without a break
  // stays whole.
  const size_t lineStart = text.find_last_of("\r\n");
  if (lineStart != std::string::npos) text.erase(0, lineStart + 1);
  return text;
}

}  // namespace umbra
