// The settings editor (`umbra config`) under Xvfb, driven through its test
// script: the controls it makes from a description, Apply into the store,
// Reset, a field holding garbage, the preview moving, and the page of the
// screen saver's settings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "live_fixture.h"
#include "settings/RecordFormat.h"
#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

class LiveEditor : public LiveTest {
 protected:
  Outcome Edit(const std::string& module, const std::string& script) {
    // GTK keeps caches for the life of the process that LeakSanitizer would
    // count; the editor's own code is covered by the in-process tests.
    return run_umbra({"config", real_module(module).string()},
                     Env({{"UMBRA_EDITOR_SCRIPT", script}, {"ASAN_OPTIONS", "detect_leaks=0"}, {"GDK_BACKEND", "x11"}}));
  }
  std::vector<std::string> Stored(const std::string& module) {
    return format_settable_record(SettingsStore(ConfigDir()).Load(module).record);
  }
};

TEST_F(LiveEditor, ControlsFollowTheDescriptionAndApplyStoresExactlyTheChanges) {
  const Outcome r = Edit("Turnworm", "count=7,background=#102030ff");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = r.OutLines();
  // One control per key the module reads, of the kind its type and range ask for.
  const std::vector<std::string> expected = {
      "module Turnworm",
      "control handedness number 0.5",
      "control cycle switch false",
      "control disorder number 0.005",
      "control delay number 1000",
      "control ncolors number 100",
      "control count number 0",
      "control fill number 75",
      "control foreground colour #ffffffff",
      "control background colour #000000ff",
      "applied",
  };
  ASSERT_GE(lines.size(), expected.size()) << r.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_EQ(Stored("Turnworm"), (std::vector<std::string>{"count int32 7", "background color #102030ff"}));
  // The preview ran while the window was up.
  ASSERT_EQ(lines.back().rfind("preview frames ", 0), 0u) << r.out;
  EXPECT_GT(std::stoi(lines.back().substr(15)), 2);

  // Reset and Apply: the defaults again, nothing stored.
  const Outcome reset = Edit("Turnworm", "reset");
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_NE(reset.out.find("control count number 7\n"), std::string::npos) << reset.out;
  EXPECT_TRUE(Stored("Turnworm").empty());
}

TEST_F(LiveEditor, ChoicesAreDropDownsAndUnusedKeysAreHidden) {
  const Outcome r = Edit("Melt", "mode=9");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("control mode choice -1\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("control eraseMode"), std::string::npos) << r.out;
  EXPECT_EQ(Stored("Melt"), (std::vector<std::string>{"mode int32 9"}));
}

TEST_F(LiveEditor, GarbageOrAValueOutOfRangeKeepsApplyOffAndTheStoreUntouched) {
  for (const char* script : {"fill=abc", "fill=100", "handedness=2"}) {
    SCOPED_TRACE(script);
    const Outcome r = Edit("Turnworm", script);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("apply is off"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(ConfigDir() / "Turnworm.toml"));
  }
}

TEST_F(LiveEditor, TheSaverPageStoresThroughTheSaversOwnFile) {
  // What the file holds shows first, its modules in its order, one that is
  // not installed kept.
  std::string error;
  ASSERT_TRUE(update_saver_settings(ConfigDir(), {"modules=Peaks,Gone", "cycle=90s"}, &error)) << error;
  const Outcome r = Edit("Melt", "saver.timeout=5m,saver.module.Melt=true,saver.fade=250ms,saver.lock_after=1h");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {
      "saver control timeout duration 10m",     "saver control cycle duration 90s",
      "saver control blank_after duration 0s",  "saver control lock_after duration 0s",
      "saver control lock_command text loginctl lock-session", "saver control fade duration 1s",
      "saver control random switch false",      "saver control module.Peaks check true",
      "saver control module.Gone check true",
  };
  for (const std::string& line : expected) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  EXPECT_NE(r.out.find("saver applied\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\napplied\n"), std::string::npos) << "the module page was applied too:\n" << r.out;

  const SaverSettingsFile stored = load_saver_settings(ConfigDir());
  EXPECT_TRUE(stored.problems.empty());
  SaverSettings want;
  want.timeout = 5 * 60 * 1000;
  want.cycle = 90 * 1000;
  want.lockAfter = 60 * 60 * 1000;
  want.fade = 250;
  want.modules = {"Peaks", "Gone", "Melt"};
  EXPECT_EQ(stored.settings, want) << read_file(saver_settings_path(ConfigDir()));
  EXPECT_FALSE(fs::exists(ConfigDir() / "Melt.toml"));

  // Reset and Apply: the defaults.
  const Outcome reset = Edit("Melt", "saver.reset");
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(load_saver_settings(ConfigDir()).settings, SaverSettings());
}

TEST_F(LiveEditor, GarbageOnTheSaverPageOrADamagedFileKeepsApplyOff) {
  const fs::path file = saver_settings_path(ConfigDir());
  for (const char* script : {"saver.timeout=soon", "saver.timeout=0s", "saver.fade=1m", "saver.lock_command= ",
                             "saver.random=false"}) {
    SCOPED_TRACE(script);
    const Outcome r = Edit("Melt", script);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("saver apply is off"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(file));
  }
  fs::create_directories(ConfigDir());
  const std::string damaged = "timeout = [\n";
  { std::ofstream(file) << damaged; }
  const Outcome r = Edit("Melt", "saver.timeout=5m");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("saver apply is off"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(file), damaged);
}

}  // namespace
}  // namespace umbra::test
