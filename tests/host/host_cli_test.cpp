// The command line as a user meets it: exit statuses, version and help,
// suggestions for slips, module names in any case, and the modules' own
// output kept off the standard output of every command but trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

// Kept as text because it serves twice: as the value of UMBRA_MODULE_PATH for the runs that need
// Chatty, and as the start of the path that `list` must print for it.
const std::string kChattyDir = std::string(UMBRA_TEST_PLUGIN_DIR) + "/chatty";

// The one rule: 0 done, 1 the work failed, 2 the command was wrong.
TEST(ExitStatus, FollowsOneRule) {
  TempDir dir;
  const std::string missing = (dir / "no-such-folder" / "x.png").string();
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0},
      {{"version"}, 0},
      {{"help"}, 0},
      {{"help", "render"}, 0},
      {{"list"}, 0},
      {{"trace", "Probe", "--frames", "1", "--size", "4x4"}, 0},
      {{"render", "Probe", "--frames", "1", "--size", "4x4", "-o", (dir / "ok.png").string()}, 0},
      {{"settings", "Probe"}, 0},
      // The command was wrong: nothing ran.
      {{}, 2},
      {{"rendr"}, 2},
      {{"help", "rendr"}, 2},
      {{"version", "extra"}, 2},
      {{"trace", "NoSuchModule"}, 2},
      {{"render", "NoSuchModule", "-o", (dir / "x.png").string()}, 2},
      {{"settings", "NoSuchModule"}, 2},
      {{"run", "NoSuchModule"}, 2},
      {{"panel", "NoSuchModule", "-o", (dir / "x.png").string()}, 2},
      {{"trace", "Probe", "--sedd", "1"}, 2},
      {{"settings", "Probe", "--set", "nokey=1"}, 2},
      // The work failed.
      {{"trace", (dir / "Gone.so").string()}, 1},
      {{"render", "Probe", "--frames", "1", "--size", "4x4", "-o", missing}, 1},
      {{"trace", "Probe", "--frames", "1", "--screen", (dir / "none.png").string()}, 1},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    const Outcome r = run_umbra(c.args);
    EXPECT_EQ(r.status, c.status) << "umbra" << line << "\n" << r.err;
    if (c.status == 2) {
      // A usage error shows the usage; a command that is none, where to
      // read more.
      const bool unknown = r.err.rfind("umbra: unknown command", 0) == 0;
      EXPECT_NE(r.err.find(unknown ? "See 'umbra --help'." : "usage: "), std::string::npos) << "umbra" << line;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST(Version, BothFormsPrintTheSameLine) {
  const Outcome flag = run_umbra({"--version"});
  const Outcome command = run_umbra({"version"});
  ASSERT_EQ(flag.status, 0) << flag.err;
  EXPECT_EQ(flag.out, command.out);
  // rfind with position 0 can match only at the start, so this is a test for a prefix; the version
  // after it is left open and needs no change here at a release.
  EXPECT_EQ(flag.out.rfind("umbra ", 0), 0u) << flag.out;
  EXPECT_EQ(flag.OutLines().size(), 1u);
}

// Each text is compared with what the other form prints, not with a copy kept here, so help can be
// reworded without touching this test.
TEST(Help, TheHelpCommandPrintsWhatHelpOptionsPrint) {
  EXPECT_EQ(run_umbra({"help"}).out, run_umbra({"--help"}).out);
  for (const std::string command : {"trace", "render", "settings", "gallery"}) {
    const Outcome r = run_umbra({"help", command});
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_EQ(r.out, run_umbra({command, "--help"}).out) << command;
  }
}

TEST(Suggestions, SlipsNameTheClosestWord) {
  struct Case {
    std::vector<std::string> args;
    // A part is enough: some rows give the whole message, others only the guess.
    std::string expected;  // in the first line on standard error
  };
  const std::vector<Case> cases = {
      {{"rendr"}, "unknown command \"rendr\" (did you mean \"render\"?)"},
      {{"tarce"}, "(did you mean \"trace\"?)"},
      {{"help", "setings"}, "(did you mean \"settings\"?)"},
      {{"trace", "Probe", "--sedd", "1"}, "unknown option \"--sedd\" (did you mean \"--seed\"?)"},
      {{"render", "Probe", "-o", "x.png", "--frams=3"}, "unknown option \"--frams\" (did you mean \"--frames\"?)"},
      {{"trace", "Prboe"}, "no module named \"Prboe\" (did you mean \"Probe\"?)"},
      {{"trace", "Quite"}, "(did you mean \"Quiet\"?)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Outcome r = run_umbra(c.args, {}, dir.path());
    EXPECT_EQ(r.status, 2) << c.expected;
    // Must stay an ASSERT: the next line indexes the first element, which does not exist if
    // nothing was printed.
    ASSERT_FALSE(r.ErrLines().empty()) << c.expected;
    EXPECT_NE(r.ErrLines()[0].find(c.expected), std::string::npos) << r.ErrLines()[0];
  }
  // Nothing close: no guess.
  const Outcome far = run_umbra({"trace", "Zzzzzzzz"});
  EXPECT_EQ(far.status, 2);
  EXPECT_EQ(far.err.find("did you mean"), std::string::npos) << far.err;
}

// The folders a message says were looked in are those that exist; a module
// put later into a folder named but missing is still found.
TEST(ModuleNames, LookedInNamesOnlyFoldersThatExist) {
  TempDir dir;
  fs::create_directory(dir / "here");
  const std::string missing = (dir / "missing").string();
  // The missing folder comes first, so the search has to pass over it to reach the one that
  // exists.
  const std::map<std::string, std::string> env{{"UMBRA_MODULE_PATH", missing + ":" + (dir / "here").string()}};
  const Outcome r = run_umbra({"trace", "Nothing"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("looked in: " + (dir / "here").string()), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(missing), std::string::npos) << r.err;
  fs::create_directory(missing);
  fs::copy_file(test_plugin("Probe"), fs::path(missing) / "Late.so");
  // The environment is the same as before; only the folder has appeared since. The file is a copy
  // of Probe under another name, so finding it as Late shows that the name comes from the file.
  EXPECT_EQ(run_umbra({"trace", "Late", "--frames", "0"}, env).status, 0);
}

TEST(ModuleNames, AnyCaseFindsTheModuleWhereThatIsUnambiguous) {
  // The baseline for the loop below: same arguments, exact spelling. Equal output means that the
  // trace does not depend on how the user typed the name.
  const Outcome exact = run_umbra({"trace", "Probe", "--frames", "1", "--size", "4x4"});
  for (const std::string name : {"probe", "PROBE", "pRoBe"}) {
    const Outcome r = run_umbra({"trace", name, "--frames", "1", "--size", "4x4"});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, exact.out) << name;
  }
  // Two files differing only in case: the name picks neither.
  TempDir both;
  fs::copy_file(test_plugin("Probe"), both / "Probe.so");
  // A copy of a different plug-in under the clashing name. The two files can stand side by side
  // only where file names are case-sensitive.
  fs::copy_file(test_plugin("Quiet"), both / "PROBE.so");
  const std::map<std::string, std::string> env{{"UMBRA_MODULE_PATH", both.path().string()}};
  // An exact spelling wins even though PROBE.so differs from it only in case. The next run,
  // "probe", matches both files and neither exactly, so it is refused with both names offered.
  EXPECT_EQ(run_umbra({"trace", "Probe", "--frames", "0"}, env).status, 0);
  const Outcome r = run_umbra({"trace", "probe", "--frames", "0"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("\"PROBE\" or \"Probe\""), std::string::npos) << r.err;
}

// Chatty prints "probe built" when built and a line at every Draw.
TEST(ModuleOutput, StaysInTheTraceAndGoesToStandardErrorElsewhere) {
  const std::map<std::string, std::string> env{{"UMBRA_MODULE_PATH", kChattyDir}};
  const Outcome trace = run_umbra({"trace", "Chatty", "--frames", "2", "--size", "4x4"}, env);
  ASSERT_EQ(trace.status, 0) << trace.err;
  const std::vector<std::string> lines = trace.OutLines();
  // Whole lines are compared, so module text run together with a line of the trace itself would
  // not pass.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "probe built"), lines.end()) << trace.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "probe frame 1 image 1"), lines.end()) << trace.out;
  EXPECT_EQ(trace.err, "");

  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string out;  // the whole standard output
  };
  const std::vector<Case> cases = {
      {{"render", "Chatty", "--frames", "2", "--size", "4x4", "-o", (dir / "c.webp").string()}, ""},
      {{"list"}, ""},                                    // checked line by line below
      {{"settings", "Chatty", "--set", "delay=7"}, ""},  // checked by its first line below
      {{"gallery", (dir / "site").string()}, (dir / "site" / "index.html").string() + "\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = run_umbra(c.args, env);
    ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    // The search is case-sensitive and includes the space, so it catches both "probe built" and
    // "probe frame 1 image 1" but not a module listed as Probe.
    EXPECT_EQ(r.out.find("probe "), std::string::npos) << c.args[0] << ": " << r.out;
    // `list` only tries the modules, in a process whose printing is dropped.
    if (c.args[0] != "list") {
      EXPECT_NE(r.err.find("probe built\n"), std::string::npos) << c.args[0] << ": " << r.err;
    }
    // Other modules may be listed beside Chatty, so the output is not compared whole: Chatty's
    // line must be there, and each line must have the randomizable field, which a stray printed
    // line would lack.
    if (c.args[0] == "list") {
      EXPECT_NE(r.out.find("Chatty\t" + kChattyDir + "/Chatty.so\trandomizable=no\n"), std::string::npos) << r.out;
      for (const std::string& line : r.OutLines()) EXPECT_NE(line.find("\trandomizable="), std::string::npos) << line;
    } else if (c.args[0] == "settings") {
      ASSERT_FALSE(r.OutLines().empty());
      // The value given with --set shows in the printed record, as name, type and value.
      EXPECT_EQ(r.OutLines()[0], "delay int32 7");
    } else {
      EXPECT_EQ(r.out, c.out) << c.args[0];
    }
  }
  // The loop asks only for the line printed at building, since settings need not draw. This run
  // checks that lines printed while drawing reach standard error too, here with a PNG where the
  // loop wrote WebP.
  EXPECT_NE(run_umbra({"render", "Chatty", "--frames", "2", "--size", "4x4", "-o", (dir / "c.png").string()}, env)
                .err.find("probe frame 1 image"),
            std::string::npos);
}

// Fringe prints its tick size at its first Draw, by its definition.
TEST(ModuleOutput, FringesLineIsPartOfItsTraceOnly) {
  const std::map<std::string, std::string> env{{"UMBRA_MODULE_PATH", ""}};
  const Outcome trace = run_umbra({"trace", real_module("Fringe").string(), "--frames", "1", "--size", "8x8"}, env);
  ASSERT_EQ(trace.status, 0) << trace.err;
  // The match stops before the number, so the test does not depend on the tick size itself.
  EXPECT_NE(trace.out.find("frame 0, TickSize() = "), std::string::npos) << trace.out;
  TempDir dir;
  const Outcome render = run_umbra(
      {"render", real_module("Fringe").string(), "--frames", "1", "--size", "8x8", "-o", (dir / "f.png").string()},
      env);
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(render.out, "");
  EXPECT_NE(render.err.find("frame 0, TickSize() = "), std::string::npos) << render.err;
}

}  // namespace
}  // namespace umbra::test
