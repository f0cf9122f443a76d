// A module folder full of broken plug-ins next to the real ones: `umbra
// list` still lists every good module and gives each bad file one line,
// and every command that loads a module fails cleanly on a bad one, by
// name as a user types it. The same for plug-ins that load but crash,
// throw, call exit or hang: the commands that go over every plug-in try
// each in a process of its own and go on; a command of one module ends in
// one line naming it, status 1, settings kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginInterface.h"
#include "host_process.h"
#include "live_fixture.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

struct BadFile {
  const char* name;
  std::string cause;  // what follows the file's name
};

const BadFile kBadFiles[] = {
    {"Arm", ": built for another machine (64-bit ARM; this one is "},
    {"Empty", ": not a shared library (the file is empty)"},
    {"NoFactory", ": has no instantiate_screen_saver"},
    {"Noise", ": not a shared library (no ELF header)"},
    {"NullFactory", ": instantiate_screen_saver returned null"},
    {"OtherInterface", " was built for Umbra's plug-in interface " + std::to_string(UMBRA_PLUGIN_INTERFACE + 1) +
                           ", this is " + std::to_string(UMBRA_PLUGIN_INTERFACE) + ": rebuild it against this kit"},
    {"Unstamped", " carries no plug-in interface version: rebuild it against this kit"},
};

std::string bad_file(const BadFile& bad) { return std::string(UMBRA_BAD_PLUGIN_DIR) + "/" + bad.name + ".so"; }

std::vector<std::string> real_modules() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(UMBRA_BUILD_MODULE_DIR))
    if (entry.path().extension() == ".so") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::map<std::string, std::string> kBadFolder = {{"UMBRA_MODULE_PATH", UMBRA_BAD_PLUGIN_DIR}};

TEST(BrokenPlugins, ListShowsTheGoodModulesAndOneLinePerBadFile) {
  const Outcome r = run_umbra({"list"}, kBadFolder);
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> modules = real_modules();
  ASSERT_FALSE(modules.empty());
  EXPECT_EQ(r.OutLines().size(), modules.size()) << r.out;
  for (const std::string& name : modules)
    EXPECT_NE(r.out.find(name + "\t" + UMBRA_BUILD_MODULE_DIR + "/" + name + ".so\trandomizable=yes\n"),
              std::string::npos)
        << name << ":\n"
        << r.out;
  const std::vector<std::string> err = r.ErrLines();
  ASSERT_EQ(err.size(), std::size(kBadFiles)) << r.err;
  for (size_t i = 0; i < err.size(); ++i)  // in the order of the names
    EXPECT_EQ(err[i].rfind("umbra: " + bad_file(kBadFiles[i]) + kBadFiles[i].cause, 0), 0u) << err[i];
}

TEST(BrokenPlugins, EveryCommandOnABadModuleFailsInOneLineNamingFileAndCause) {
  TempDir out;
  const std::vector<std::vector<std::string>> commands = {
      {"trace"},
      {"render", "-o", (out / "clip.webp").string()},
      {"settings"},
      {"settings", "--set", "delay=5"},
      {"run"},
      {"config"},
      {"panel", "-o", (out / "panel.png").string()},
  };
  for (const BadFile& bad : kBadFiles) {
    for (std::vector<std::string> args : commands) {
      args.insert(args.begin() + 1, bad.name);
      SCOPED_TRACE(args[0] + " " + bad.name);
      // No display: a run must fail on the plug-in, before it looks for one.
      const Outcome r = run_umbra(args, {{"UMBRA_MODULE_PATH", UMBRA_BAD_PLUGIN_DIR}, {"DISPLAY", ""}});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
      EXPECT_EQ(r.err.rfind("umbra: " + bad_file(bad) + bad.cause, 0), 0u) << r.err;
    }
  }
  EXPECT_TRUE(out.Entries().empty());
}

// A random run loads every module it finds: the bad files are reported and
// left out, and the good modules run.
TEST(BrokenPlugins, ARandomRunReportsEachBadFileAndGoesOn) {
  const Outcome r = run_umbra({"run", "--random"}, {{"UMBRA_MODULE_PATH", UMBRA_BAD_PLUGIN_DIR}, {"DISPLAY", ""}});
  EXPECT_EQ(r.status, 1);  // no display
  for (const BadFile& bad : kBadFiles)
    EXPECT_NE(r.err.find("umbra: " + bad_file(bad) + bad.cause), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
}

// tests/host/plugins: each goes wrong in one of the first calls a command
// makes, in the way its name says, and declares itself randomizable.
struct Misbehaviour {
  const char* name;
  const char* line;  // what a command that tries it says, after "umbra: "
};

const Misbehaviour kMisbehaving[] = {
    {"AbortInfo", "AbortInfo crashed in SupplyInfo (Aborted)"},
    {"CrashConstructor", "CrashConstructor crashed in instantiate_screen_saver (Segmentation fault)"},
    {"CrashDraw", "CrashDraw crashed in Draw (Segmentation fault)"},
    {"CrashFactory", "CrashFactory crashed in instantiate_screen_saver (Segmentation fault)"},
    {"CrashStart", "CrashStart crashed in StartSaver (Segmentation fault)"},
    {"ExitDraw", "ExitDraw exited in Draw (status "},  // 3, or the sanitizers' own
    {"HangDraw", "HangDraw hung in Draw (no answer within 1 s)"},
    // Neither a closed pipe nor lines that look like progress keep the
    // parent's clock from judging.
    {"CloseHangDraw", "CloseHangDraw hung in Draw (no answer within 1 s)"},
    {"FakeProgressDraw", "FakeProgressDraw hung in Draw (no answer within 1 s)"},
    {"ThrowFactory", "ThrowFactory threw in instantiate_screen_saver: misbehaving on purpose"},
    {"ThrowIntStart", "ThrowIntStart threw in StartSaver (an exception of no standard type)"},
};

const std::string kMisbehavingDir = std::string(UMBRA_TEST_PLUGIN_DIR) + "/misbehaving";
// A short time for a hang, so that the test does not wait long.
const std::map<std::string, std::string> kMisbehavingFolder = {{"UMBRA_MODULE_PATH", kMisbehavingDir},
                                                               {"UMBRA_PROBE_TIMEOUT", "1"}};

void expect_one_line_each(const std::string& err) {
  for (const Misbehaviour& bad : kMisbehaving)
    EXPECT_NE(err.find(std::string("umbra: ") + bad.line), std::string::npos) << bad.name << ":\n" << err;
}

// Lines of `err` that start a report ("umbra: ..."), less the indented
// lines a report may carry of a plug-in's own standard error.
size_t reports(const Outcome& r) {
  size_t n = 0;
  for (const std::string& line : r.ErrLines()) n += line.rfind("umbra: ", 0) == 0;
  return n;
}

TEST(MisbehavingPlugins, ListShowsEveryGoodModuleAndOneLinePerBadOne) {
  // In the background, so that a probe that never ends fails the test
  // rather than hanging it: the deadline is for the whole trial, on the
  // parent's clock, and every trial runs at once.
  UmbraProcess umbra({"list"}, kMisbehavingFolder);
  const auto started = std::chrono::steady_clock::now();
  const std::optional<Outcome> outcome = umbra.Wait(std::chrono::seconds(10));
  ASSERT_TRUE(outcome) << "list still runs after 10 s";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  const Outcome& r = *outcome;
  EXPECT_EQ(r.status, 1);
  // The good lines before and after each bad one, none lost.
  const std::vector<std::string> modules = real_modules();
  EXPECT_EQ(r.OutLines().size(), modules.size()) << r.out;
  for (const std::string& name : modules) EXPECT_NE(r.out.find(name + "\t"), std::string::npos) << name;
  EXPECT_EQ(reports(r), std::size(kMisbehaving)) << r.err;
  expect_one_line_each(r.err);
}

// Whether the process is gone: no longer there, or dead and waiting to be
// reaped by whoever adopted it.
bool gone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren, 4, ") Z ") == 0;
}

// What a plug-in starts while it is tried ends with its trial, whether the
// plug-in passed or hung: nothing of it outlives `list`.
TEST(MisbehavingPlugins, WhatAPluginStartsEndsWithItsTrial) {
  TempDir pids;
  const Outcome r = run_umbra({"list"}, {{"UMBRA_MODULE_PATH", std::string(UMBRA_TEST_PLUGIN_DIR) + "/forking"},
                                         {"UMBRA_PROBE_TIMEOUT", "1"},
                                         {"MISBEHAVE_PID_DIR", pids.path().string()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ForkDraw\t"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "umbra: ForkHangDraw hung in Draw (no answer within 1 s)\n");
  const std::vector<std::string> started = pids.Entries();
  EXPECT_EQ(started.size(), 2u);
  for (const std::string& name : started) {
    const pid_t pid = std::stoi(name);
    // Killed before list ends, but a killed process takes a moment to go
    // on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!gone(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone(pid)) << "process " << pid << " outlived list by 1 s";
    if (!gone(pid)) ::kill(pid, SIGKILL);
  }
}

// A plug-in's standard error is heard only when its trial fails, and then
// only its last few lines, made safe for a terminal: 2 GiB of it reach
// nobody.
TEST(MisbehavingPlugins, APluginsStandardErrorIsAShortTailShownOnlyWhenItFails) {
  const Outcome r = run_umbra({"list"}, {{"UMBRA_MODULE_PATH", std::string(UMBRA_TEST_PLUGIN_DIR) + "/loud"},
                                         {"UMBRA_PROBE_TIMEOUT", "60"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ShoutStart\t"), std::string::npos) << r.out.substr(0, 2000);
  ASSERT_LT(r.err.size(), 2000u);
  const std::vector<std::string> lines = r.ErrLines();
  ASSERT_GE(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0],
            "umbra: ShoutCrashStart crashed in StartSaver (Segmentation fault); its standard error ended with:");
  EXPECT_LE(lines.size(), 9u) << r.err;
  EXPECT_EQ(lines[lines.size() - 2], "  noise line 399999, and some more of it");
  EXPECT_EQ(lines.back(), "  last words \\x1b]0;owned\\x07");
}

TEST(MisbehavingPlugins, ARandomRunLeavesThemOutAndGoesOn) {
  std::map<std::string, std::string> env = kMisbehavingFolder;
  env["DISPLAY"] = "";
  const Outcome r = run_umbra({"run", "--random"}, env);
  EXPECT_EQ(r.status, 1);  // no display, once the real modules are chosen
  expect_one_line_each(r.err);
  EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
  EXPECT_EQ(reports(r), std::size(kMisbehaving) + 1) << r.err;
}

// A command of one module ends in one line naming the module and the call,
// status 1.
TEST(MisbehavingPlugins, ACommandOfOneModuleEndsInOneLine) {
  TempDir out;
  const std::string late = std::string(UMBRA_TEST_PLUGIN_DIR) + "/late-throw:" + UMBRA_TEST_PLUGIN_DIR + "/late-crash";
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } const cases[] = {
      {{"trace", "CrashDraw"}, "CrashDraw crashed in Draw (Segmentation fault)"},
      {{"trace", "CrashConstructor"}, "CrashConstructor crashed in instantiate_screen_saver (Segmentation fault)"},
      {{"trace", "AbortInfo", "--save"}, "AbortInfo crashed in SupplyInfo (Aborted)"},
      {{"trace", "ExitDraw"}, "ExitDraw called exit in Draw"},
      {{"trace", "ThrowFactory"}, "ThrowFactory threw in instantiate_screen_saver: misbehaving on purpose"},
      {{"settings", "ThrowFactory"}, "ThrowFactory threw in instantiate_screen_saver: misbehaving on purpose"},
      {{"render", "ThrowIntStart", "-o", (out / "a.webp").string()},
       "ThrowIntStart threw in StartSaver (an exception of no standard type)"},
      {{"render", "CrashLate", "--frames", "40", "-o", (out / "b.webp").string()},
       "CrashLate crashed in Draw (Segmentation fault)"},
      {{"trace", "ThrowLate", "--frames", "40"}, "ThrowLate threw in Draw: misbehaving on purpose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome r = run_umbra(c.args, {{"UMBRA_MODULE_PATH", kMisbehavingDir + ":" + late}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("umbra: ") + c.line + "\n");
  }
  EXPECT_FALSE(fs::exists(out / "a.webp"));
  EXPECT_FALSE(fs::exists(out / "b.webp"));
}

std::map<std::string, std::string> folder_contents(const fs::path& root) {
  std::map<std::string, std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    if (it->is_regular_file()) text << in.rdbuf();
    found[fs::relative(it->path(), root).string()] = text.str();
  }
  return found;
}

using MisbehavingLive = LiveTest;

// A live run of a module that crashes or throws in its 30th Draw: one line,
// status 1, and the stored settings are those from before the run, not its
// --set.
TEST_F(MisbehavingLive, AFaultInARunKeepsTheStoredSettings) {
  const std::string plugins = UMBRA_TEST_PLUGIN_DIR;
  const std::map<std::string, std::string> env =
      Env({{"UMBRA_MODULE_PATH", plugins + "/late-crash:" + plugins + "/late-throw"}});
  struct Case {
    const char* module;
    const char* line;
  } const cases[] = {
      {"CrashLate", "CrashLate crashed in Draw (Segmentation fault)"},
      {"ThrowLate", "ThrowLate threw in Draw: misbehaving on purpose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    ASSERT_EQ(run_umbra({"settings", c.module, "--set", "count=5"}, env).status, 0);
    const auto stored = folder_contents(ConfigDir());
    ASSERT_FALSE(stored.empty());
    const Outcome r = run_umbra({"run", c.module, "--set", "count=9"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("umbra: ") + c.line + "\n");
    EXPECT_EQ(folder_contents(ConfigDir()), stored);
  }
}

}  // namespace
}  // namespace umbra::test
