// Another program the host feeds through its standard input (ffmpeg, for
// video): started, written to, and always reaped, also when the host gives up
// half way.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace umbra {

// The executable `name` in the folders of $PATH, or an empty path when there
// is none.
std::filesystem::path find_program(const std::string& name);

class ProgramPipe {
 public:
  // Starts `program` with the arguments `args` (argv[1] on). Its standard
  // input is a pipe from the host, its standard output /dev/null, its
  // standard error kept for Finish, and with `fd3` >= 0 that descriptor is
  // its descriptor 3. Throws a HostError (status 1) when it cannot start.
  ProgramPipe(const std::filesystem::path& program, const std::vector<std::string>& args, int fd3 = -1);
  // A program still running is killed and reaped.
  ~ProgramPipe();
  ProgramPipe(const ProgramPipe&) = delete;
  ProgramPipe& operator=(const ProgramPipe&) = delete;

  // Writes all of the bytes. False once the program no longer reads (it
  // ended, or closed its input); the host gets no SIGPIPE for that.
  bool Write(const void* data, size_t size);

  // Closes the program's input and waits for it to end. Empty when it
  // exited with status 0, else one line: how it ended and the last line it
  // wrote to its standard error.
  std::string Finish();

  // The running program's process id; -1 once it has been reaped.
  pid_t pid() const { return fPid; }

 private:
  void Kill();
  std::string ErrorTail() const;

  std::string fName;
  pid_t fPid = -1;
  int fInput = -1;
  int fErrors = -1;
  struct sigaction fSavedPipeAction {};
};

}  // namespace umbra
