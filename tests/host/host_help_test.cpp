// `umbra --help` and `umbra COMMAND --help`: every command's every option
// says what it is when not given, and the manual page names them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_process.h"

namespace umbra::test {
namespace {

// The words of `section` (e.g. "Subcommands:") that start its lines.
std::vector<std::string> section_names(const std::string& help, const std::string& section) {
  std::vector<std::string> names;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == section) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.empty()) break;
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ')
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

struct OptionHelp {
  std::string names;  // "-o,--output"
  std::string text;   // the whole entry, continuation lines included
  std::string LongName() const {
    const size_t at = names.find("--");
    return at == std::string::npos ? names : names.substr(at);
  }
};

// The entries of the "Options:" section; an entry runs on over the lines
// indented deeper than its first.
std::vector<OptionHelp> options_of(const std::string& help) {
  std::vector<OptionHelp> options;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "Options:") {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.empty() || line[0] != ' ') break;
    if (line.size() > 2 && line[2] == '-') {
      options.push_back({line.substr(2, line.find(' ', 2) - 2), line});
    } else if (!options.empty()) {
      options.back().text += " " + line;
    }
  }
  return options;
}

std::vector<std::string> commands() {
  const Outcome top = run_umbra({"--help"});
  EXPECT_EQ(top.status, 0) << top.err;
  return section_names(top.out, "Subcommands:");
}

TEST(Help, EveryOptionSaysItsDefault) {
  const std::vector<std::string> names = commands();
  for (const std::string expected : {"list", "trace", "render", "settings"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  for (const std::string& command : names) {
    const Outcome r = run_umbra({command, "--help"});
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
    for (const OptionHelp& option : options_of(r.out)) {
      if (option.names == "-h,--help") continue;
      const bool required = option.text.find("REQUIRED") != std::string::npos;
      EXPECT_TRUE(required || option.text.find("default") != std::string::npos)
          << "umbra " << command << " --help: " << option.text;
    }
  }
}

// The manual page describes every command and every option of each.
TEST(Help, TheManualPageNamesEveryCommandAndOption) {
  const std::string page = read_file(UMBRA_TEST_DATA "/../../docs/umbra.1");
  ASSERT_FALSE(page.empty());
  for (const std::string& command : commands()) {
    EXPECT_NE(page.find(".B umbra " + command + "\n"), std::string::npos) << "no synopsis of " << command;
    const Outcome r = run_umbra({command, "--help"});
    for (const OptionHelp& option : options_of(r.out)) {
      if (option.names == "-h,--help") continue;
      // roff writes a hyphen as "\-".
      std::string roff;
      for (char c : option.LongName()) roff += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(page.find(roff), std::string::npos) << "umbra " << command << " " << option.LongName();
    }
  }
}

}  // namespace
}  // namespace umbra::test
