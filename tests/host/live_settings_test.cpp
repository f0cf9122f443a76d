// Settings that last: what a live run takes from the store and leaves in
// it, and `umbra settings` changing the store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Message.h"
#include "settings/RecordFormat.h"
#include "settings/SettingsStore.h"
#include "live_fixture.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

std::vector<std::string> lines_of(const BMessage& record) { return format_record(record); }

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool has_field(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines)
    if (l.rfind(name + " ", 0) == 0) return true;
  return false;
}

class LiveSettings : public LiveTest {
 protected:
  // A window run of Probe with these extra arguments, ended by SIGTERM once
  // its picture is up.
  Outcome RunProbe(const std::vector<std::string>& extra, std::map<std::string, std::string> env = {}) {
    UmbraProcess umbra(with(with({"run", "Probe", "--size", "120x90"}, kPaint), extra), Env(env));
    EXPECT_NE(WaitForNavy("Probe", 120, 90), 0u);
    umbra.Signal(SIGTERM);
    const auto outcome = umbra.Wait(3s);
    EXPECT_TRUE(outcome);
    return outcome ? *outcome : Outcome{};
  }
};

TEST_F(LiveSettings, TheStoredRecordIsHandedBackAndARunStoresNothing) {
  // Stored before the run: a ratio and a delay.
  const Outcome set = run_umbra({"settings", "Probe", "--set", "ratio=0.5", "--set", "delay=25000"}, Env());
  ASSERT_EQ(set.status, 0) << set.err;
  const std::string before = read_file(ConfigDir() / "Probe.toml");

  // Probe prints what it was built with at its end: the stored ratio came
  // back to it, the --set values replaced the stored ones for this run.
  const Outcome r = RunProbe({"--set", "delay=30000", "--set", "scale=2.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Neither the values tried with --set nor what the module saved is stored.
  EXPECT_EQ(read_file(ConfigDir() / "Probe.toml"), before);
  const std::vector<std::string> lines = lines_of(SettingsStore(ConfigDir()).Load("Probe").record);
  EXPECT_TRUE(has_line(lines, "ratio float 0.5"));
  EXPECT_TRUE(has_line(lines, "delay int32 25000"));
  EXPECT_FALSE(has_field(lines, "scale"));
  EXPECT_FALSE(has_field(lines, "steps"));

  // A run with nothing stored leaves no file.
  fs::remove(ConfigDir() / "Probe.toml");
  EXPECT_EQ(RunProbe({}).status, 0);
  EXPECT_FALSE(fs::exists(ConfigDir() / "Probe.toml"));
}

// What Turnworm makes of a worm count of 0 ("one per 32 pixels") in a
// 320 x 240 window, 9 worms, is the window's, not the user's: the next run
// full screen must start again from 0, whether the 0 was stored or is the
// default.
TEST_F(LiveSettings, ASmallWindowDoesNotChangeTheNextRun) {
  const std::string turnworm = real_module("Turnworm").string();
  auto run_small = [&] {
    UmbraProcess umbra({"run", turnworm, "--size", "320x240"}, Env());
    const auto until = SteadyClock::now() + 4s;
    while (find_window(fX->display(), "Turnworm") == 0 && SteadyClock::now() < until) std::this_thread::sleep_for(30ms);
    std::this_thread::sleep_for(200ms);
    umbra.Signal(SIGTERM);
    const auto outcome = umbra.Wait(3s);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
  };
  ASSERT_NO_FATAL_FAILURE(run_small());
  EXPECT_FALSE(fs::exists(ConfigDir() / "Turnworm.toml"));

  ASSERT_EQ(run_umbra({"settings", turnworm, "--set", "count=0", "--set", "fill=50"}, Env()).status, 0);
  const std::string chosen = read_file(ConfigDir() / "Turnworm.toml");
  ASSERT_NO_FATAL_FAILURE(run_small());
  EXPECT_EQ(read_file(ConfigDir() / "Turnworm.toml"), chosen);
  const Outcome shown = run_umbra({"settings", turnworm}, Env());
  EXPECT_TRUE(has_line(shown.OutLines(), "count int32 0")) << shown.out;
  EXPECT_TRUE(has_line(shown.OutLines(), "ncolors int32 100")) << shown.out;
}

TEST_F(LiveSettings, ARecordThatStaysAsItWasIsNotWrittenAgain) {
  ASSERT_EQ(run_umbra({"settings", "Probe", "--set", "ratio=0.5"}, Env()).status, 0);
  // The first run stores the record as the module saves it; the next one
  // saves the same and leaves the file alone (a write replaces it: a new
  // inode).
  ASSERT_EQ(RunProbe({}).status, 0);
  const fs::path file = ConfigDir() / "Probe.toml";
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  const std::string text = read_file(file);
  ASSERT_EQ(RunProbe({}).status, 0);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same record was written again";
  EXPECT_EQ(read_file(file), text);
  EXPECT_TRUE(has_line(lines_of(SettingsStore(ConfigDir()).Load("Probe").record), "ratio float 0.5"));
}

TEST_F(LiveSettings, ACorruptStoreFileIsReportedOnceAndLeftAsItWas) {
  fs::create_directories(ConfigDir());
  const fs::path file = ConfigDir() / "Probe.toml";
  const std::string damaged = "format = 1\n[[field]]\nname = 'delay\ntype = 'int32'\n";
  { std::ofstream(file, std::ios::binary) << damaged; }
  const Outcome r = RunProbe({});
  // The run worked (from the defaults), but its settings could not be kept.
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_NE(r.err.find(file.string() + ":3:"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(file), damaged);
}

TEST_F(LiveSettings, ARunNeedsNoWritableConfigurationFolder) {
  // A folder below a plain file can never be made; a run never writes it.
  const fs::path blocker = fConfig / "file";
  { std::ofstream(blocker) << "x"; }
  const Outcome r = RunProbe({}, {{"UMBRA_CONFIG_DIR", (blocker / "umbra").string()}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(SettingsCommand, ShowsSetsAndResetsTheStoredRecord) {
  TempDir dir;
  const std::map<std::string, std::string> env{{"UMBRA_CONFIG_DIR", dir.path().string()}};
  const Outcome defaults = run_umbra({"settings", "Probe"}, env);
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_TRUE(has_line(defaults.OutLines(), "delay int32 20000"));
  EXPECT_TRUE(dir.Entries().empty()) << "showing the settings wrote a file";

  const Outcome set = run_umbra({"settings", "Probe", "--set", "delay=7", "--set", "tint=#102030"}, env);
  ASSERT_EQ(set.status, 0) << set.err;
  const Outcome shown = run_umbra({"settings", "Probe"}, env);
  EXPECT_TRUE(has_line(shown.OutLines(), "delay int32 7"));
  EXPECT_TRUE(has_line(shown.OutLines(), "tint color #102030ff"));
  // The defaults fill in what is not stored, in the module's own order.
  EXPECT_EQ(shown.OutLines().size(), defaults.OutLines().size());
  EXPECT_TRUE(has_line(shown.OutLines(), "pause int32 5000"));

  // A value that does not parse changes nothing.
  const Outcome bad = run_umbra({"settings", "Probe", "--set", "delay=soon"}, env);
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(has_line(run_umbra({"settings", "Probe"}, env).OutLines(), "delay int32 7"));

  // render builds the module from the stored record too.
  const Outcome chatty = run_umbra({"settings", "Probe", "--set", "chatty=true"}, env);
  ASSERT_EQ(chatty.status, 0);
  const Outcome render = run_umbra({"render", "Probe", "--frames", "2", "-o", (dir / "p.png").string()}, env);
  EXPECT_EQ(render.status, 0) << render.err;
  // (what the module prints goes to standard error outside a trace)
  EXPECT_NE(render.err.find("probe frame 0"), std::string::npos) << render.err;

  const Outcome reset = run_umbra({"settings", "Probe", "--reset"}, env);
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(reset.out, defaults.out);
  EXPECT_FALSE(fs::exists(dir / "Probe.toml"));
  EXPECT_EQ(run_umbra({"settings", "Probe", "--reset", "--set", "delay=1"}, env).status, 2);
}

TEST(SettingsCommand, ADamagedStoreFileIsNamedWithItsLineAndNotOverwritten) {
  TempDir dir;
  const std::map<std::string, std::string> env{{"UMBRA_CONFIG_DIR", dir.path().string()}};
  const std::string damaged = "format = 1\n\n[[field]\n";
  { std::ofstream(dir / "Probe.toml", std::ios::binary) << damaged; }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"settings", "Probe"}, {"settings", "Probe", "--set", "delay=3"}}) {
    const Outcome r = run_umbra(args, env);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_NE(r.err.find((dir / "Probe.toml").string() + ":3:"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / "Probe.toml"), damaged);
  }
}

}  // namespace
}  // namespace umbra::test
