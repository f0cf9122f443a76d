/*
 * Turns argv into one command's run and an exit status. Each entry of the command table gets a
 * CLI11 subcommand and a command object; CliOptions binds that object's members to the subcommand,
 * so the parse itself fills them in. The command that was parsed then runs, with the modules'
 * standard output diverted unless its entry keeps it, and its result is flushed before the
 * diversion ends. Failures travel as HostError to a single handler at the end of run_command_line,
 * which prints the message and picks what help follows it.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "base/HostError.h"
#include "base/ResultOutput.h"
#include "base/Suggestion.h"
#include "base/Version.h"
#include "cli/CommandTable.h"
#include "live/drivers/LiveDrivers.h"

namespace umbra {

namespace {

// The commands' options, declared on CLI11.
class CliOptions final : public OptionList {
 public:
  explicit CliOptions(CLI::App* command) : fCommand(command) {}

  // A name without leading dashes makes CLI11 treat the option as positional.
  void Argument(const char* name, std::string* value, const char* help, bool required) override {
    CLI::Option* option = fCommand->add_option(name, *value, help);
    if (required) option->required();
  }
  void Text(const char* names, std::string* value, const char* help, bool required) override {
    CLI::Option* option = fCommand->add_option(names, *value, help);
    if (required) option->required();
  }
  // The optional stays empty when the option is absent, so the command can tell that from a value
  // equal to some default.
  void Text(const char* names, std::optional<std::string>* value, const char* help) override {
    fCommand->add_option(names, *value, help);
  }
  void Texts(const char* names, std::vector<std::string>* values, const char* help) override {
    // Each occurrence takes one value and the option may be repeated. Without this, CLI11 would
    // let a vector option swallow the words after it, positional arguments included.
    fCommand->add_option(names, *values, help)->allow_extra_args(false);
  }
  void Number(const char* names, double* value, const char* help) override {
    fCommand->add_option(names, *value, help);
  }
  void Number(const char* names, std::optional<double>* value, const char* help) override {
    fCommand->add_option(names, *value, help);
  }
  void Number(const char* names, std::optional<int64>* value, const char* help) override {
    fCommand->add_option(names, *value, help);
  }
  void Number(const char* names, std::optional<uint32>* value, const char* help) override {
    fCommand->add_option(names, *value, help);
  }
  void Number(const char* names, int32* value, const char* help, int32 low, int32 high) override {
    // Both bounds are allowed values; one outside them fails the parse and so ends as a usage
    // error.
    fCommand->add_option(names, *value, help)->check(CLI::Range(low, high));
  }
  void Flag(const char* names, bool* value, const char* help) override { fCommand->add_flag(names, *value, help); }
  void Exclusive(const char* first, const char* second) override {
    // get_option throws for a name not yet declared, so a command must declare both options before
    // it calls this.
    fCommand->get_option(first)->excludes(fCommand->get_option(second));
  }

 private:
  // Not owned: the parser belongs to the App it was added to.
  CLI::App* fCommand;
};

// The synopsis of one command (or of all, for nullptr), then where to read more.
void print_usage(const CommandInfo* only) {
  if (only) {
    std::fprintf(stderr, "usage: %s\nSee 'umbra %s --help'.\n", only->usage, only->name);
    return;
  }
  const char* lead = "usage: ";
  for (const CommandInfo* info : command_table()) {
    // A synopsis of several forms has its later lines indented already.
    std::fprintf(stderr, "%s%s\n", lead, info->usage);
    // Seven blanks, as wide as "usage: ", so that the later synopses line up under the first.
    lead = "       ";
  }
  std::fprintf(stderr, "%sumbra help [COMMAND]\nSee 'umbra --help'.\n", lead);
}

const CommandInfo* find_command(const std::string& name) {
  for (const CommandInfo* info : command_table())
    if (name == info->name) return info;
  return nullptr;
}

constexpr const char* kHelpCommand = "help";

// The table has no entry for help, so it is added here; "hlep", one swap away, is then within the
// one slip allowed for four letters.
std::vector<std::string> command_names() {
  std::vector<std::string> names{kHelpCommand};
  for (const CommandInfo* info : command_table()) names.push_back(info->name);
  return names;
}

HostError unknown_command(const std::string& name) {
  return usage_error("unknown command \"" + name + "\"" + did_you_mean(name, command_names()));
}

// CLI11 names an unknown option among "arguments not expected"; this names
// the first one and the command's options closest to it.
std::optional<std::string> unknown_option(const CLI::App& command, int argc, char** argv) {
  std::vector<std::string> known;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
    for (const std::string& name : option->get_snames()) known.push_back("-" + name);
  }
  // argv[0] is the program and argv[1] the command, so options start at 2.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    // Plain words, a lone "-" and negative numbers such as -5 or -.5 are values, not option names.
    if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.') continue;
    // "--size=3" is compared as "--size"; without a "=", find gives npos and the whole word stays.
    arg = arg.substr(0, arg.find('='));
    if (std::find(known.begin(), known.end(), arg) != known.end()) continue;
    // -ofile: a short option with its value attached.
    if (arg[1] != '-' && std::find(known.begin(), known.end(), arg.substr(0, 2)) != known.end()) continue;
    return "unknown option \"" + arg + "\"" + did_you_mean(arg, known);
  }
  return std::nullopt;
}

// A command whose product is its standard output has not done its work
// until that output is out.
void finish_output(const CommandInfo& info) {
  std::fflush(stdout);  // the modules' chatter, wherever it goes
  FILE* result = result_output();
  // A write that failed earlier may leave nothing to flush, so the stream's error flag is checked
  // as well.
  const bool written = std::fflush(result) == 0 && !std::ferror(result);
  if (info.printsResult && !written)
    throw failure(std::string("cannot write to standard output: ") + std::strerror(errno ? errno : EIO));
}

}  // namespace

int run_command_line(int argc, char** argv) {
  CLI::App app{"Umbra: animated screen-saver modules, shown on screen, drawn to files or traced call by call.", "umbra"};
  app.require_subcommand(1);
  app.fallthrough(false);
  app.set_version_flag("--version", std::string("umbra ") + umbra_version(), "the version, then exit");

  CLI::App* help = app.add_subcommand(kHelpCommand, "the help of umbra, or of one COMMAND (as COMMAND --help)");
  std::string helpTopic;
  help->add_option("COMMAND", helpTopic, "the command to describe (default: every command)");

  // CLI11 keeps the addresses of the command's members. The command lives on the heap, so those
  // addresses hold when the vector grows and moves its entries.
  struct Entry {
    const CommandInfo* info;
    CLI::App* parser;
    std::unique_ptr<Command> command;
  };
  std::vector<Entry> entries;
  // Shared by all live commands, which is enough since a single subcommand is parsed.
  std::string backend;
  const std::string backendHelp = "the kind of session to show on: " + live_driver_names() +
                                  " (default: $" + kBackendVariable + ", else the session's own: Wayland where "
                                  "$WAYLAND_DISPLAY is set, else X11)";
  for (const CommandInfo* info : command_table()) {
    Entry entry{info, app.add_subcommand(info->name, info->summary), info->make()};
    CliOptions options(entry.parser);
    entry.command->Options(options);
    if (info->live) entry.parser->add_option("--backend", backend, backendHelp);
    entries.push_back(std::move(entry));
  }
  auto given = [&]() -> Entry* {
    for (Entry& entry : entries)
      if (entry.parser->parsed()) return &entry;
    return nullptr;
  };

  // While this is null, a usage error prints every command's synopsis; once the command is known,
  // just its own.
  const CommandInfo* usage = nullptr;
  // A command that is none is one line and a pointer to the help, as git
  // has it: the usage of every command would bury the line that matters.
  bool noSuchCommand = false;
  try {
    if (argc < 2) throw usage_error("no command given");
    // Checked ahead of the parser so that a misspelt command gets a suggestion. Words with a
    // leading dash, such as --version, are left to the parser.
    if (argv[1][0] != '-' && argv[1] != std::string(kHelpCommand) && !find_command(argv[1])) {
      noSuchCommand = true;
      throw unknown_command(argv[1]);
    }
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
      // The help and version requests derive from ParseError, so they must be caught before it or
      // they would end as usage errors.
      return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
      return app.exit(e);
    } catch (const CLI::ParseError& e) {
      Entry* entry = given();
      if (entry) usage = entry->info;
      // Only leftover arguments can hide an unknown option; when none is found among them, CLI11's
      // own message is used.
      if (entry && dynamic_cast<const CLI::ExtrasError*>(&e))
        if (const std::optional<std::string> unknown = unknown_option(*entry->parser, argc, argv))
          throw usage_error(*unknown);
      throw usage_error(e.what());
    }
    if (help->parsed()) {
      if (helpTopic.empty()) {
        // App::help would describe the selected subcommand, help itself.
        std::fputs(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(), stdout);
      } else {
        Entry* topic = nullptr;
        for (Entry& entry : entries)
          if (helpTopic == entry.info->name) topic = &entry;
        if (!topic) {
          noSuchCommand = true;
          throw unknown_command(helpTopic);
        }
        // The program's name is passed as a prefix, so the usage reads "umbra" and then the
        // command.
        std::fputs(topic->parser->help(app.get_name()).c_str(), stdout);
      }
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    Entry* entry = given();
    if (!entry) throw usage_error("no command given");
    usage = entry->info;
    if (!backend.empty()) force_live_backend(backend);
    int status = 0;
    {
      // The order in this block matters: finish_output needs the diversion alive to reach the
      // saved standard output. If Run throws, unwinding puts descriptor 1 back before the handler
      // below prints.
      std::optional<ModuleOutputToStderr> diverted;
      if (!entry->info->keepsModuleOutput) diverted.emplace();
      status = entry->command->Run();
      finish_output(*entry->info);
    }
    return status;
  } catch (const HostError& e) {
    // Flushed first, so that text already printed comes before the error line where both streams
    // share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "umbra: %s\n", e.what());
    // Failures that are not usage errors, such as status 1 or an interrupted command's 130, get
    // the message alone.
    if (noSuchCommand)
      std::fprintf(stderr, "See 'umbra --help'.\n");
    else if (e.IsUsageError())
      print_usage(usage);
    return e.status();
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "umbra: out of memory\n");
    return 1;
  }
}

}  // namespace umbra
