// A module folder full of broken plug-ins next to the real ones: `umbra
// list` still lists every good module and gives each bad file one line,
// and every command that loads a module fails cleanly on a bad one, by
// name as a user types it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

struct BadFile {
  const char* name;
  const char* cause;
};

const BadFile kBadFiles[] = {
    {"Arm", "built for another machine (64-bit ARM; this one is "},
    {"Empty", "not a shared library (the file is empty)"},
    {"NoFactory", "has no instantiate_screen_saver"},
    {"Noise", "not a shared library (no ELF header)"},
    {"NullFactory", "instantiate_screen_saver returned null"},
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
    EXPECT_EQ(err[i].rfind("umbra: " + bad_file(kBadFiles[i]) + ": " + kBadFiles[i].cause, 0), 0u) << err[i];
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
      EXPECT_EQ(r.err.rfind("umbra: " + bad_file(bad) + ": " + bad.cause, 0), 0u) << r.err;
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
    EXPECT_NE(r.err.find("umbra: " + bad_file(bad) + ": " + bad.cause), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace umbra::test
