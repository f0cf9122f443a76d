#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/HostError.h"
#include "cli/CommandTable.h"

namespace umbra {

namespace {

// The commands' options, declared on CLI11.
class CliOptions final : public OptionList {
 public:
  explicit CliOptions(CLI::App* command) : fCommand(command) {}

  void Argument(const char* name, std::string* value, const char* help, bool required) override {
    CLI::Option* option = fCommand->add_option(name, *value, help);
    if (required) option->required();
  }
  void Text(const char* names, std::string* value, const char* help, bool required) override {
    CLI::Option* option = fCommand->add_option(names, *value, help);
    if (required) option->required();
  }
  void Text(const char* names, std::optional<std::string>* value, const char* help) override {
    fCommand->add_option(names, *value, help);
  }
  void Texts(const char* names, std::vector<std::string>* values, const char* help) override {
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
    fCommand->add_option(names, *value, help)->check(CLI::Range(low, high));
  }
  void Flag(const char* names, bool* value, const char* help) override { fCommand->add_flag(names, *value, help); }
  void Exclusive(const char* first, const char* second) override {
    fCommand->get_option(first)->excludes(fCommand->get_option(second));
  }

 private:
  CLI::App* fCommand;
};

// The synopsis of one command (or of all, for nullptr), then where to read more.
void print_usage(const CommandSpec* only) {
  if (only) {
    std::fprintf(stderr, "usage: %s\nSee 'umbra %s --help'.\n", only->usage, only->name);
    return;
  }
  const char* lead = "usage: ";
  for (const CommandSpec* spec : command_table()) {
    // A synopsis of several forms has its later lines indented already.
    std::fprintf(stderr, "%s%s\n", lead, spec->usage);
    lead = "       ";
  }
  std::fprintf(stderr, "See 'umbra --help'.\n");
}

const CommandSpec* find_command(const std::string& name) {
  for (const CommandSpec* spec : command_table())
    if (name == spec->name) return spec;
  return nullptr;
}

// A command whose product is its standard output has not done its work
// until that output is out.
void finish_output(const CommandSpec& spec) {
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (spec.printsResult && !written)
    throw failure(std::string("cannot write to standard output: ") + std::strerror(errno ? errno : EIO));
}

}  // namespace

int run_command_line(int argc, char** argv) {
  CLI::App app{"Umbra: animated screen-saver modules, shown on screen, drawn to files or traced call by call.", "umbra"};
  app.require_subcommand(1);
  app.fallthrough(false);

  struct Entry {
    const CommandSpec* spec;
    CLI::App* parser;
    std::unique_ptr<Command> command;
  };
  std::vector<Entry> entries;
  for (const CommandSpec* spec : command_table()) {
    Entry entry{spec, app.add_subcommand(spec->name, spec->summary), spec->make()};
    CliOptions options(entry.parser);
    entry.command->Options(options);
    entries.push_back(std::move(entry));
  }
  auto given = [&]() -> Entry* {
    for (Entry& entry : entries)
      if (entry.parser->parsed()) return &entry;
    return nullptr;
  };

  const CommandSpec* usage = nullptr;
  try {
    if (argc < 2) throw usage_error("no command given");
    if (argv[1][0] != '-' && !find_command(argv[1]))
      throw usage_error("unknown command \"" + std::string(argv[1]) + "\"");
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
      return app.exit(e);
    } catch (const CLI::ParseError& e) {
      if (Entry* entry = given()) usage = entry->spec;
      throw usage_error(e.what());
    }
    Entry* entry = given();
    if (!entry) throw usage_error("no command given");
    usage = entry->spec;
    const int status = entry->command->Run();
    finish_output(*entry->spec);
    return status;
  } catch (const HostError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "umbra: %s\n", e.what());
    if (e.IsUsageError()) print_usage(usage);
    return e.status();
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "umbra: out of memory\n");
    return 1;
  }
}

}  // namespace umbra
