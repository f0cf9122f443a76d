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

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

TEST_F(LiveSettings, TheStoredRecordIsHandedBackAndSetValuesAreNotStored) {
  // Stored before the run: a ratio and a delay.
  const Outcome set = run_umbra({"settings", "Probe", "--set", "ratio=0.5", "--set", "delay=25000"}, Env());
  ASSERT_EQ(set.status, 0) << set.err;

  const Outcome r = RunProbe({"--set", "delay=30000", "--set", "scale=2.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  const SettingsStore::LoadResult after = SettingsStore(ConfigDir()).Load("Probe");
  ASSERT_EQ(after.status, SettingsStore::Status::kLoaded) << after.error;
  const std::vector<std::string> lines = lines_of(after.record);
  // Probe saves what it was built with: the stored ratio came back to it.
  EXPECT_TRUE(has_line(lines, "ratio float 0.5"));
  // Values tried with --set keep what was stored, or stay unstored.
  EXPECT_TRUE(has_line(lines, "delay int32 25000"));
  EXPECT_FALSE(has_field(lines, "scale"));
  // The rest is what the module saved.
  EXPECT_TRUE(has_line(lines, "steps int32 0"));
  EXPECT_TRUE(has_line(lines, "pause int32 5000"));
  EXPECT_FALSE(has_field(lines, "tint"));

  // The next run is built from that record again.
  const Outcome again = RunProbe({});
  EXPECT_EQ(again.status, 0) << again.err;
  const std::vector<std::string> next = lines_of(SettingsStore(ConfigDir()).Load("Probe").record);
  EXPECT_TRUE(has_line(next, "ratio float 0.5"));
  EXPECT_TRUE(has_line(next, "delay int32 25000"));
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

TEST_F(LiveSettings, AnUnwritableConfigurationFolderIsReportedOnceAtTheEnd) {
  // A folder below a plain file can never be made.
  const fs::path blocker = fConfig / "file";
  { std::ofstream(blocker) << "x"; }
  const Outcome r = RunProbe({}, {{"UMBRA_CONFIG_DIR", (blocker / "umbra").string()}});
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_NE(r.err.find("cannot store the settings of Probe"), std::string::npos) << r.err;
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
  EXPECT_TRUE(has_line(shown.OutLines(), "tint color 16 32 48 255"));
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
  EXPECT_NE(render.out.find("probe frame 0"), std::string::npos) << render.out;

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
