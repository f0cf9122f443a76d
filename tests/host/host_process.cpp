/*
 * Starts a program with a controlled environment, gathers its two output streams and its exit
 * status, and offers small helpers that look at processes, plug-in paths and folders. run_umbra
 * only puts the built binary in front of the arguments; run_program does the work, in the order
 * pipes, fork, exec, drain, wait. Output is read to its end before the child is waited for, so a
 * child with much to say cannot block on a full pipe. The process helpers read /proc through
 * read_file or a stream, so a process that has gone gives an empty result.
 */
#include "host_process.h"

#include <sstream>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace umbra::test {

namespace {

// A final newline adds no empty line, but blank lines inside the text stay: "a\n\nb\n" gives "a",
// "", "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> Outcome::OutLines() const { return split_lines(out); }
std::vector<std::string> Outcome::ErrLines() const { return split_lines(err); }

fs::path test_plugin(const std::string& name) {
  const fs::path base = UMBRA_TEST_PLUGIN_DIR;
  if (fs::exists(base / (name + ".so"))) return base / (name + ".so");
  return base / "broken" / (name + ".so");
}

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code ec;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  // Each thread lists its own children, hence the walk over all tasks. The error_code overloads
  // end the walk quietly if the process exits meanwhile.
  for (fs::directory_iterator it(tasks, ec), end; !ec && it != end; it.increment(ec)) {
    std::ifstream in(it->path() / "children");
    for (pid_t child; in >> child;) found.push_back(child);
  }
  return found;
}

std::string process_name(pid_t pid) {
  std::string name = read_file("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::string process_command_line(pid_t pid) {
  std::string line = read_file("/proc/" + std::to_string(pid) + "/cmdline");
  if (!line.empty() && line.back() == '\0') line.pop_back();
  std::replace(line.begin(), line.end(), '\0', ' ');
  return line;
}

fs::path real_module(const std::string& name) { return fs::path(UMBRA_BUILD_MODULE_DIR) / (name + ".so"); }

Outcome run_umbra(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const fs::path& cwd) {
  std::vector<std::string> argv{UMBRA_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, env, cwd);
}

Outcome run_program(const std::vector<std::string>& argStrings, const std::map<std::string, std::string>& env,
                    const fs::path& cwd, bool closedStdout) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Set after the inherited variables and before `env`, so these replace the caller's values and a
  // test can still replace these.
  vars["UMBRA_MODULE_PATH"] = UMBRA_TEST_PLUGIN_DIR;
  // A settings store of the tests' own, empty unless a test fills it, so the
  // user's stored settings never change what a run does.
  vars["UMBRA_CONFIG_DIR"] = (fs::temp_directory_path() / ("umbra-test-store-" + std::to_string(getpid()))).string();
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      vars.erase(k);
    } else {
      vars[k] = v;
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // The pointer arrays point into these strings, so neither vector may change before execve.
  // Building them before the fork leaves the child only plain system calls to make.
  std::vector<std::string> argCopies = argStrings;
  std::vector<char*> argv;
  for (auto& s : argCopies) argv.push_back(s.data());
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // No PATH search happens here, and a relative argv[0] is resolved after the chdir, so against
    // `cwd`.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent holds a writing end, read would never report the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (closedStdout) close(outPipe[0]);
  Outcome outcome;
  // poll skips a negative descriptor, which serves both for the closed stdout and for a stream
  // that has ended.
  pollfd fds[2] = {{closedStdout ? -1 : outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = closedStdout ? 1 : 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive with data still in the pipe, so only a read of 0 bytes, or a real
      // error, ends a stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL (9) gives 137.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "umbra-host-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so `pattern` then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  fPath = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(fPath, ec);
}

std::vector<std::string> TempDir::Entries() const { return entries(fPath); }

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Reads until the end instead of asking for a size, since files in /proc report a size of 0.
  text << in.rdbuf();
  return text.str();
}

}  // namespace umbra::test
