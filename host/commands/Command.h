// One command of `umbra`, as git's builtins are: its name, summary, usage
// and options, and the work it does.
//
// The command line (cli/) owns the parsing and the help; a command only
// names its options through OptionList, so the parser library stays a detail
// of cli/. Run throws a HostError: status 2 for a usage error (nothing has
// run or been written then), 1 for everything else.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SupportDefs.h"

namespace umbra {

// Each option binds to a member of the command, filled in by the parse.
// Every help text says what happens when the option is not given.
class OptionList {
 public:
  virtual ~OptionList() = default;
  virtual void Argument(const char* name, std::string* value, const char* help, bool required) = 0;
  virtual void Text(const char* names, std::string* value, const char* help, bool required = false) = 0;
  virtual void Text(const char* names, std::optional<std::string>* value, const char* help) = 0;
  virtual void Texts(const char* names, std::vector<std::string>* values, const char* help) = 0;
  virtual void Number(const char* names, double* value, const char* help) = 0;
  virtual void Number(const char* names, std::optional<double>* value, const char* help) = 0;
  virtual void Number(const char* names, std::optional<int64>* value, const char* help) = 0;
  virtual void Number(const char* names, std::optional<uint32>* value, const char* help) = 0;
  virtual void Number(const char* names, int32* value, const char* help, int32 low, int32 high) = 0;
  virtual void Flag(const char* names, bool* value, const char* help) = 0;
  // The two options (given by their long names) may not both be given.
  virtual void Exclusive(const char* first, const char* second) = 0;
};

class Command {
 public:
  virtual ~Command() = default;
  virtual void Options(OptionList& options) = 0;
  // The work, once the command line is parsed; returns the exit status.
  virtual int Run() = 0;
};

struct CommandInfo {
  const char* name;
  const char* summary;  // one line for `umbra --help`
  const char* usage;    // the synopsis, a line per form
  // What the command writes on standard output is its product (a listing,
  // a trace): a write that fails there fails the command.
  bool printsResult;
  std::unique_ptr<Command> (*make)();
  // The modules' own standard output belongs to the product (a trace).
  // Elsewhere it goes to standard error, and the command writes its result
  // to result_output() (base/ResultOutput.h).
  bool keepsModuleOutput = false;
  // It shows something live, on the session's display: it takes
  // --backend, and finds its display through the driver table.
  bool live = false;
};

// The factory of a command's entry, for the command class C.
template <class C>
std::unique_ptr<Command> make_command() {
  return std::make_unique<C>();
}

}  // namespace umbra
