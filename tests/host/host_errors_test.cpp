// The command line's usage errors, the loader's errors, and `umbra list`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

// Runs the umbra command and checks its exit status, standard output and standard error when
// something goes wrong. Status 2 stands for a mistake on the command line, 1 for work that failed,
// such as a plug-in that does not load, and 0 for success. The usage tests share one helper, which
// also checks that a refused command leaves its folder empty. The plug-in tests share a fixture
// that sends a damaged file through three commands, and the last tests steer the module search
// with UMBRA_MODULE_PATH.
void expect_usage_error(const std::vector<std::string>& args, const std::string& what) {
  TempDir dir;
  const Outcome r = run_umbra(args, {}, dir.path());
  EXPECT_EQ(r.status, 2) << what;
  EXPECT_EQ(r.out, "") << what;
  const std::vector<std::string> err = r.ErrLines();
  // An ASSERT returns from this helper only, so the calling test goes on with its next case. It
  // guards err[0] below.
  ASSERT_GE(err.size(), 2u) << what << ": " << r.err;
  // rfind from position 0 can match only at the very start, so a result of 0 means "begins with".
  EXPECT_EQ(err[0].rfind("umbra: ", 0), 0u) << what << ": " << err[0];
  EXPECT_NE(r.err.find("usage: "), std::string::npos) << what;
  EXPECT_TRUE(dir.Entries().empty()) << what;  // nothing written
}

TEST(Usage, BadSizesAreUsageErrors) {
  // Each side may be 1 to 16384: 16385 is one too many, and 99999999999 does not even fit in 32
  // bits. The rest break the form, which is plain digits, a small x and plain digits, with no
  // sign, space or exponent.
  for (const std::string size : {"0x5", "5x0", "16385x10", "10x16385", "axb", "10", "10x", "x10", "-5x5",
                                 "5x-5", "5X5", "5x5x5", " 5x5", "1e3x5", "99999999999x1"}) {
    expect_usage_error({"trace", "Probe", "--size", size}, "trace --size " + size);
    expect_usage_error({"render", "Probe", "--size", size, "-o", "x.png"}, "render --size " + size);
  }
}

TEST(Usage, LargestAndSmallestSizesWork) {
  // Each limit is tried with the other side at 1, so the largest picture here has only 16384
  // pixels.
  for (const std::string size : {"1x1", "16384x1", "1x16384"}) {
    const Outcome r = run_umbra({"trace", "Probe", "--size", size, "--frames", "1"});
    EXPECT_EQ(r.status, 0) << size << ": " << r.err;
  }
}

// A command that is none: one line, the nearest commands where there are
// any, and where to read more; not the usage of every command.
TEST(Usage, AnUnknownCommandIsOneLineAndAPointerToTheHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } const cases[] = {
      {{"frobnicate"}, "umbra: unknown command \"frobnicate\""},
      {{"rnu", "Probe"}, "umbra: unknown command \"rnu\" (did you mean \"run\"?)"},
      {{"help", "setings"}, "umbra: unknown command \"setings\" (did you mean \"settings\"?)"},
  };
  for (const Case& c : cases) {
    const Outcome r = run_umbra(c.args);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.out, "");
    // Comparing the whole text, not a part, is what proves that no usage block follows the two
    // lines.
    EXPECT_EQ(r.err, std::string(c.line) + "\nSee 'umbra --help'.\n");
  }
}

// The usage of every command, after no command at all: each form of each
// command under the first, none out of line.
TEST(Usage, TheWholeUsageBlockIsAligned) {
  const Outcome r = run_umbra({});
  EXPECT_EQ(r.status, 2);
  const std::vector<std::string> lines = r.ErrLines();
  ASSERT_GE(lines.size(), 4u) << r.err;
  EXPECT_EQ(lines[0], "umbra: no command given");
  // "usage: " is seven characters long, so the seven spaces checked below put each further form
  // exactly under the first.
  EXPECT_EQ(lines[1].rfind("usage: umbra ", 0), 0u) << lines[1];
  EXPECT_EQ(lines.back(), "See 'umbra --help'.");
  // Skips the error, the first form and the closing pointer. With four lines, only index 2 is
  // checked.
  for (size_t i = 2; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind("       ", 0), 0u) << "out of line: " << lines[i];
  EXPECT_NE(r.err.find("\n       umbra config MODULE --panel [--size WxH]\n"), std::string::npos) << r.err;
}

TEST(Usage, OtherMistakesAreUsageErrors) {
  expect_usage_error({}, "no command");
  expect_usage_error({"trace"}, "no module");
  expect_usage_error({"trace", "Probe", "--bogus"}, "unknown option");
  expect_usage_error({"trace", "Probe", "extra"}, "extra argument");
  expect_usage_error({"trace", "Probe", "--frames", "many"}, "bad frame count");
  expect_usage_error({"trace", "Probe", "--frames", "-1"}, "negative frame count");
  expect_usage_error({"trace", "Probe", "--seed", "abc"}, "bad seed");
  expect_usage_error({"trace", "Probe", "--input-at", "soon"}, "bad input time");
  expect_usage_error({"trace", "Probe", "--input-at", "-1"}, "negative input time");
  expect_usage_error({"render", "Probe"}, "render without output");
  expect_usage_error({"render", "Probe", "-o", "x.gif"}, "unknown output kind");
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--seconds", "1", "--frames", "3"}, "both lengths");
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--seconds", "0"}, "zero length");
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--frames", "0"}, "no frames");
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--fps", "0"}, "zero rate");
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--fps", "1001"}, "too fast");
  // Rates so slow that a handful of frames spans days of virtual time.
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--fps", "1e-6"}, "too slow");
  // One frame would last 1e300 seconds, more than a 64-bit integer can hold.
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--fps", "1e-300"}, "far too slow");
  // 10001 frames at 0.01 a second make 1,000,100 seconds, so the limit on length also holds where
  // it follows from a frame count.
  expect_usage_error({"render", "Probe", "-o", "x.webp", "--fps", "0.01", "--frames", "10001"},
                     "frames that last longer than --seconds may");
  expect_usage_error({"settings"}, "settings without module");
  expect_usage_error({"list", "extra"}, "list with an argument");
}

// A listing that cannot be written has not been given: the command fails
// with a line instead of exiting 0 with its output lost.
TEST(Output, AFullStandardOutputFailsTheCommandsThatPrintResults) {
  // Every write to /dev/full fails for lack of space, which is how the lost output is brought
  // about.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const fs::path err = dir / "err";
  for (const std::string args : {"list", "settings Probe", "trace Probe --frames 1"}) {
    // The shell does the redirecting. The paths are quoted, but args is not, so that "settings
    // Probe" splits into two words. The variables apply to this one command, and the settings
    // folder lies in the temporary one.
    const std::string command = "UMBRA_MODULE_PATH='" + test_plugin("Probe").parent_path().string() +
                                "' UMBRA_CONFIG_DIR='" + (dir / "config").string() + "' '" UMBRA_BIN "' " + args +
                                " >/dev/full 2>'" + err.string() + "'";
    // std::system gives a wait status, not an exit code; WEXITSTATUS means something only once
    // WIFEXITED holds.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 1) << args;
    // The shell empties the file anew for each command, so the first line belongs to this run.
    std::ifstream in(err);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("standard output"), std::string::npos) << args << ": " << line;
  }
}

TEST(Usage, HelpGoesToStandardOutput) {
  const Outcome r = run_umbra({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("render"), std::string::npos);
  // Help is given although no module is named, which without --help is a usage error.
  const Outcome t = run_umbra({"trace", "--help"});
  EXPECT_EQ(t.status, 0);
  EXPECT_NE(t.out.find("--input-at"), std::string::npos);
}

class BadPlugin : public ::testing::Test {
 protected:
  // Exactly one line, naming the file and the cause; no crash.
  void ExpectLoadError(const fs::path& file, const std::string& cause) {
    for (const std::string command : {"trace", "render", "settings"}) {
      std::vector<std::string> args{command, file.string()};
      // Without an output, render would stop with a usage error, status 2, before the plug-in
      // mattered.
      if (command == "render") args.insert(args.end(), {"-o", (fDir / "x.webp").string()});
      const Outcome r = run_umbra(args);
      EXPECT_EQ(r.status, 1) << command << " " << file;
      const std::vector<std::string> err = r.ErrLines();
      ASSERT_EQ(err.size(), 1u) << r.err;
      EXPECT_NE(err[0].find(file.string()), std::string::npos) << err[0];
      EXPECT_NE(err[0].find(cause), std::string::npos) << err[0];
      EXPECT_EQ(r.out, "") << command;
    }
    EXPECT_FALSE(fs::exists(fDir / "x.webp"));
  }

  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = fDir / name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before umbra reads it.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // GoogleTest builds a new fixture for each test, so no two tests share a folder.
  TempDir fDir;
};

TEST_F(BadPlugin, MissingFile) { ExpectLoadError(fDir / "Gone.so", "no such file"); }

TEST_F(BadPlugin, EmptyFile) { ExpectLoadError(Write("Empty.so", ""), "not a shared library"); }

TEST_F(BadPlugin, RandomBytes) {
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 gen(3);
  std::string bytes(4096, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  ExpectLoadError(Write("Noise.so", bytes), "not a shared library");
}

TEST_F(BadPlugin, TextFile) { ExpectLoadError(Write("Script.so", "#!/bin/sh\necho hi\n"), "not a shared library"); }

TEST_F(BadPlugin, Folder) {
  fs::create_directory(fDir / "Folder.so");
  // The search minds capitals, so the name Folder.so alone cannot satisfy it.
  ExpectLoadError(fDir / "Folder.so", "folder");
}

TEST_F(BadPlugin, TruncatedLibrary) {
  std::ifstream in(test_plugin("Probe"), std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first 1000 bytes still hold the ELF header, so the file passes for a library and fails
  // only when loaded, hence another message than for noise.
  bytes.resize(1000);
  ExpectLoadError(Write("Cut.so", bytes), "cannot load");
}

TEST_F(BadPlugin, LibraryForAnotherMachine) {
  std::ifstream in(test_plugin("Probe"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 20u);
  // The field is two bytes at offset 18, low byte first. All else stays a true library, so only
  // the machine can be the cause.
  bytes[18] = static_cast<char>(0xb7);  // e_machine: 64-bit ARM
  bytes[19] = 0;
  ExpectLoadError(Write("Arm.so", bytes), "built for another machine (64-bit ARM");
}

TEST_F(BadPlugin, NoFactory) { ExpectLoadError(test_plugin("NoFactory"), "has no instantiate_screen_saver"); }

TEST_F(BadPlugin, FactoryReturnsNull) {
  ExpectLoadError(test_plugin("NullFactory"), "instantiate_screen_saver returned null");
}

TEST(ModuleLookup, UnknownNameNamesTheFoldersSearched) {
  const Outcome r = run_umbra({"trace", "NoSuchModule"});
  EXPECT_EQ(r.status, 2);  // a mistake on the command line: the usage follows
  ASSERT_GE(r.ErrLines().size(), 2u);
  EXPECT_NE(r.err.find("NoSuchModule"), std::string::npos);
  EXPECT_NE(r.err.find(UMBRA_TEST_PLUGIN_DIR), std::string::npos);
}

TEST(ModuleLookup, EarlierFolderWinsAndEmptyEntriesAreSkipped) {
  TempDir first;
  fs::copy_file(test_plugin("Quiet"), first / "Probe.so");
  // Gives empty entries both at the front and between the two folders. Both folders hold a
  // Probe.so, so the order decides.
  const std::string path = std::string("::") + first.path().string() + "::" + UMBRA_TEST_PLUGIN_DIR;
  // Quiet under Probe's name: it declares no "randomizable".
  const Outcome r = run_umbra({"trace", "Probe", "--frames", "0", "--save"}, {{"UMBRA_MODULE_PATH", path}});
  ASSERT_EQ(r.status, 0) << r.err;
  // This is Quiet's saved field, which shows that the copy in the first folder was loaded.
  EXPECT_EQ(r.OutLines().back(), "field blob data:52415754 dead01");
}

TEST(List, ShowsEveryModuleWithItsFileAndRandomizable) {
  const Outcome r = run_umbra({"list"}, {{"UMBRA_MODULE_PATH", UMBRA_TEST_PLUGIN_DIR}});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dir = UMBRA_TEST_PLUGIN_DIR;
  // Tabs part the name, file and flag; the newline in the search shows that nothing follows the
  // flag.
  EXPECT_NE(r.out.find("Probe\t" + dir + "/Probe.so\trandomizable=yes\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Quiet\t" + dir + "/Quiet.so\trandomizable=no\n"), std::string::npos) << r.out;
  EXPECT_LT(r.out.find("Probe\t"), r.out.find("Quiet\t"));
}

TEST(List, ABrokenPluginIsReportedAndTheOthersStillListed) {
  // The broken plug-ins' folder must be named itself: the test above lists its parent alone and
  // exits 0.
  const std::string path = std::string(UMBRA_TEST_PLUGIN_DIR) + ":" + UMBRA_TEST_PLUGIN_DIR + "/broken";
  const Outcome r = run_umbra({"list"}, {{"UMBRA_MODULE_PATH", path}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Probe\t"), std::string::npos);
  EXPECT_NE(r.err.find("NoFactory.so: has no instantiate_screen_saver"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NullFactory.so: instantiate_screen_saver returned null"), std::string::npos) << r.err;
  // One line for each broken plug-in, and none for the good ones.
  EXPECT_EQ(r.ErrLines().size(), 2u);
}

}  // namespace
}  // namespace umbra::test
