// Runs the built `umbra` program as a child process, as a user would, and
// collects what it printed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace umbra::test {

struct Outcome {
  int status = -1;  // exit status; 128 + signal number when killed
  std::string out;
  std::string err;
  std::vector<std::string> OutLines() const;
  std::vector<std::string> ErrLines() const;
};

// UMBRA_MODULE_PATH points at the test plug-ins and UMBRA_CONFIG_DIR at a
// store of the test's own unless `env` says otherwise (an empty value unsets
// a variable).
Outcome run_umbra(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                  const std::filesystem::path& cwd = {});
// Any program (argv[0] a path) with the environment run_umbra gives; with
// `closedStdout` its standard output is a pipe whose reader has gone.
Outcome run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                    const std::filesystem::path& cwd = {}, bool closedStdout = false);

// The processes a process started, from any of its threads, as the kernel
// lists them.
std::vector<pid_t> children_of(pid_t pid);
// A process's name as ps and top show it (its comm), and its arguments
// joined by spaces; empty when it is gone.
std::string process_name(pid_t pid);
std::string process_command_line(pid_t pid);

// Names of the entries of `folder`, sorted.
std::vector<std::string> entries(const std::filesystem::path& folder);

std::filesystem::path test_plugin(const std::string& name);

// The whole of a file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
std::filesystem::path real_module(const std::string& name);

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return fPath; }
  std::filesystem::path operator/(const std::string& name) const { return fPath / name; }
  // Names of the entries, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path fPath;
};

}  // namespace umbra::test
