// The sweep run on a module with a fault of each kind on purpose: each is
// reported as the failure of its own case, with a command that repeats it,
// and every other case passes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// The command goes through the shell, so redirections and variable settings work; only standard
// output is collected. Reading to the end before pclose keeps the command from blocking on a full
// pipe.
Outcome run(const std::string& command) {
  Outcome r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  // A death by signal maps above 128 as in a shell: signal 9 gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class SweepOnFaultyModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One sweep serves all tests of the fixture, since they only read its output. The bound of 2
    // seconds keeps the case that hangs short.
    sweep = new Outcome(run(std::string(UMBRA_SWEEP_BIN) + " --modules " + UMBRA_SWEEP_FAULTY_DIR + " --seconds 2"));
  }
  static void TearDownTestSuite() {
    delete sweep;
    sweep = nullptr;
  }

  // The FAIL line of the case with `what` on the 3 x 3 view, and the line
  // after it.
  static std::pair<std::string, std::string> Failure(const std::string& what) {
    // Anchoring on the word before the change and the view after it keeps fault=2 from matching
    // fault=255, and scale=nan from matching a pair that ends in it. The loop stops one short so
    // that the following line exists; with no match both strings are empty.
    const std::vector<std::string> all = lines(sweep->out);
    for (size_t i = 0; i + 1 < all.size(); ++i)
      if (all[i].rfind("FAIL Faulty", 0) == 0 && (all[i].find("with " + what + ", view 3x3,") != std::string::npos ||
                                                  all[i].find("with " + what + ", view 3x3 (") != std::string::npos))
        return {all[i], all[i + 1]};
    return {};
  }

  static Outcome* sweep;
};

Outcome* SweepOnFaultyModule::sweep = nullptr;

TEST_F(SweepOnFaultyModule, EachFaultIsItsCasesFailure) {
  struct Expected {
    const char* what;
    const char* kind;
  };
  std::vector<Expected> expected = {
      {"fault=1", ""},  // a signal, or a sanitizer's report of the null write
      {"fault=2", ""},
      {"fault=255", "used more memory than the bound"},
      {"fault=2147483647", "took longer than the time bound"},
      {"fault=-1", "only after other cases in the same process; alone it passes"},
      {"scale=nan", ""},
  };
#ifdef UMBRA_SWEEP_SANITIZED
  // Leak checks exist only in a build with AddressSanitizer, so a plain sweep passes this case.
  expected.push_back({"fault=256", "leaked memory"});
  expected.push_back({"fault=65536", ""});
  expected.push_back({"scale=1.0000000000000001e+300", "exited with status 1"});
#endif
  for (const Expected& e : expected) {
    const auto [fail, repeat] = Failure(e.what);
    ASSERT_FALSE(fail.empty()) << e.what << " not reported:\n" << sweep->out;
    EXPECT_NE(fail.find(e.kind), std::string::npos) << fail;
    EXPECT_EQ(repeat.rfind("  repeat: umbra trace Faulty --size 3x3 ", 0), 0u) << repeat;
    EXPECT_NE(repeat.find(" --set " + std::string(e.what)), std::string::npos) << repeat;
  }
  // The doubles meet the 3 x 3 view in pairs too: with eraseSpeed's four
  // extremes.
  std::vector<std::string> pairedDoubles = {"nan"};
#ifdef UMBRA_SWEEP_SANITIZED
  pairedDoubles.push_back("1.0000000000000001e+300");
#endif
  for (const std::string& value : pairedDoubles)
    for (const char* speed : {"-2147483648", "-1", "0", "2147483647"})
      EXPECT_NE(sweep->out.find("with eraseSpeed=" + std::string(speed) + " scale=" + value + ", view 3x3, 4 frames"),
                std::string::npos)
          << speed << " " << value;
  // The exact total rules out failures elsewhere: 6 + 4 x 1 = 10 in a plain build, 9 + 4 x 2 = 17
  // in a sanitized one.
  const size_t failures = expected.size() + 4 * pairedDoubles.size();
  EXPECT_NE(sweep->out.find(" " + std::to_string(failures) + " failed,"), std::string::npos)
      << "other cases failed too:\n"
      << sweep->out;
  EXPECT_EQ(sweep->status, 1);
}

TEST_F(SweepOnFaultyModule, TheRepeatCommandRepeatsTheCrash) {
  const auto [fail, repeat] = Failure("fault=1");
  ASSERT_FALSE(repeat.empty()) << sweep->out;
  // Cutting through the program name leaves the arguments with their leading blank, to be put
  // behind the path of the built program.
  const std::string command = repeat.substr(std::string("  repeat: umbra").size());
  const Outcome again = run("UMBRA_MODULE_PATH=" + std::string(UMBRA_SWEEP_FAULTY_DIR) + " " + UMBRA_BIN + command +
                        " >/dev/null 2>&1; echo $?");
  // The status in the outcome is that of echo, so the program's own is read from the text echo
  // printed.
  const int status = std::atoi(again.out.c_str());
  EXPECT_NE(status, 0) << command;
  EXPECT_NE(status, 2) << "the command line is not accepted: " << command;
}

// A NaN cannot be given with --set: the report holds the record as a
// settings file, and `umbra render` from that stored record repeats it.
TEST_F(SweepOnFaultyModule, AValueSetCannotWriteIsRepeatedThroughTheStore) {
  const std::vector<std::string> all = lines(sweep->out);
  size_t at = 0;
  while (at < all.size() && all[at].find("with scale=nan, view 3x3,") == std::string::npos) ++at;
  // If nothing matched, at equals the number of lines and this fails. Otherwise the FAIL line has
  // to be followed by the repeat line, the instructions and at least one more line.
  ASSERT_LT(at + 3, all.size()) << sweep->out;
  const std::string& how = all[at + 2];
  const std::string marker = "and run: umbra render Faulty -o out/ ";
  ASSERT_NE(how.find(marker), std::string::npos) << how;
  std::string file;
  // The settings file is printed indented by four blanks; the first line without them ends it.
  for (size_t i = at + 3; i < all.size() && all[i].rfind("    ", 0) == 0; ++i) file += all[i].substr(4) + "\n";
  ASSERT_NE(file.find("value = nan"), std::string::npos) << file;

  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/umbra-sweep-check-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string store = std::string(dir) + "/store";
  ASSERT_EQ(std::system(("mkdir -p " + store).c_str()), 0);
  FILE* out = std::fopen((store + "/Faulty.toml").c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs(file.c_str(), out);
  std::fclose(out);
  const std::string options = how.substr(how.find(marker) + marker.size());
  // The order of redirections matters: standard error is first pointed at the pipe, then standard
  // output is discarded. Swapped, both would be lost.
  const Outcome again = run("cd " + std::string(dir) + " && UMBRA_CONFIG_DIR=" + store + " UMBRA_MODULE_PATH=" +
                            UMBRA_SWEEP_FAULTY_DIR + " " + UMBRA_BIN + " render Faulty -o out/ --frames 3 " + options +
                            " 2>&1 >/dev/null; echo $?");
  // The directory goes before the checks on the output, so a failing one there does not leave it
  // behind.
  std::system(("rm -rf " + std::string(dir)).c_str());
  // What umbra said, then its status.
  const std::vector<std::string> said = lines(again.out);
  ASSERT_FALSE(said.empty());
  const int status = std::atoi(said.back().c_str());
  // The program reports a module's crash in a line and ends with status 1.
  const bool crashed = again.out.find("umbra: Faulty crashed in Draw") != std::string::npos;
  EXPECT_NE(status, 0) << options;
  // Status 1 alone could also come from an ordinary failure, so it counts only together with the
  // crash line.
  EXPECT_TRUE(status != 1 || crashed) << "the stored record was not read, or the render failed otherwise: " << options
                                      << "\n" << again.out;
  EXPECT_NE(status, 2) << "the command line is not accepted: " << options;
}

TEST(Sweep, PassesOnTheDefaultsOfAModuleThatHasNoFault) {
  const Outcome r = run(std::string(UMBRA_SWEEP_BIN) + " --modules " + UMBRA_SWEEP_FAULTY_DIR + " --case 0");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 of "), std::string::npos) << r.out;
  // The blank before the 0 keeps a count such as 10 from matching.
  EXPECT_NE(r.out.find(" 0 failed"), std::string::npos) << r.out;
}

}  // namespace
