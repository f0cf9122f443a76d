// `umbra saver --enable` / `--disable`: exactly one thing starts the saver
// with the session (the user unit where a user manager runs the graphical
// session, else an autostart entry), and --disable leaves none. systemctl
// is a stand-in on PATH that keeps the unit's link where systemd keeps it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

// is-active answers from the file `session` (a user manager runs the
// graphical session); enable and disable keep the link of the unit's
// WantedBy=; `fail` makes enable fail as for a unit that is not installed.
constexpr const char* kFakeSystemctl = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
dir="$(dirname "$0")"
wants="$XDG_CONFIG_HOME/systemd/user/graphical-session.target.wants"
echo "$*" >>"$dir/calls"
[ "$1" = --user ] || exit 2
shift
case "$1" in
  is-active) [ -e "$dir/session" ] ;;
  is-enabled) [ -L "$wants/umbra-saver.service" ] ;;
  enable)
    if [ -e "$dir/fail" ]; then echo "Failed to enable unit: Unit file umbra-saver.service does not exist." >&2; exit 1; fi
    mkdir -p "$wants" && ln -sf /usr/lib/systemd/user/umbra-saver.service "$wants/umbra-saver.service" ;;
  disable) rm -f "$wants/umbra-saver.service" ;;
  *) exit 2 ;;
esac
)sh";

class SaverStart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(fDir / "bin");
    fs::create_directories(fDir / "config");
  }

  void WithSystemctl(bool managedSession) {
    const fs::path script = fDir / "bin" / "systemctl";
    std::ofstream(script) << kFakeSystemctl;
    fs::permissions(script, fs::perms::owner_all);
    if (managedSession) std::ofstream(fDir / "bin" / "session").put('\n');
  }

  Outcome Saver(const std::string& option) {
    return run_umbra({"saver", option}, {{"PATH", (fDir / "bin").string()},
                                         {"HOME", (fDir / "home").string()},
                                         {"XDG_CONFIG_HOME", (fDir / "config").string()}});
  }

  fs::path Entry() const { return fDir / "config" / "autostart" / "umbra-saver.desktop"; }
  fs::path UnitLink() const {
    return fDir / "config" / "systemd" / "user" / "graphical-session.target.wants" / "umbra-saver.service";
  }
  // Every start entry of the user's: files of the autostart folder, links
  // of the unit.
  std::vector<std::string> StartEntries() const {
    std::vector<std::string> found;
    for (const fs::path& folder : {Entry().parent_path(), UnitLink().parent_path()})
      if (fs::exists(folder))
        for (const std::string& name : entries(folder)) found.push_back((folder / name).string());
    return found;
  }

  TempDir fDir;
};

TEST_F(SaverStart, WithoutAUserManagerTheAutostartEntryComesAndGoes) {
  for (bool withSystemctl : {false, true}) {
    SCOPED_TRACE(withSystemctl ? "systemctl, no graphical session of the user manager" : "no systemctl");
    if (withSystemctl) WithSystemctl(false);
    // Twice: the second replaces the entry, it adds none.
    for (int round = 0; round < 2; ++round) {
      const Outcome on = Saver("--enable");
      ASSERT_EQ(on.status, 0) << on.err;
      EXPECT_NE(on.out.find("autostart entry " + Entry().string()), std::string::npos) << on.out;
      EXPECT_EQ(StartEntries(), std::vector<std::string>{Entry().string()});
    }
    const std::string entry = read_file(Entry());
    EXPECT_NE(entry.find("\nExec=" + std::string(UMBRA_BIN) + " saver --from-session\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=" + std::string(UMBRA_BIN) + "\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("\nHidden="), std::string::npos) << entry;

    const Outcome off = Saver("--disable");
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_NE(off.out.find("removed the autostart entry"), std::string::npos) << off.out;
    EXPECT_TRUE(StartEntries().empty());
    // Nothing left to remove is said, not failed.
    const Outcome again = Saver("--disable");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("was not enabled"), std::string::npos) << again.out;
  }
}

TEST_F(SaverStart, UnderAUserManagerTheUnitTakesTheEntrysPlace) {
  // An entry from a session without a user manager, then one with.
  ASSERT_EQ(Saver("--enable").status, 0);
  WithSystemctl(true);
  const Outcome on = Saver("--enable");
  ASSERT_EQ(on.status, 0) << on.err;
  EXPECT_NE(on.out.find("enabled the systemd user unit umbra-saver.service"), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("removed the autostart entry"), std::string::npos) << on.out;
  EXPECT_EQ(StartEntries(), std::vector<std::string>{UnitLink().string()});
  EXPECT_NE(read_file(fDir / "bin" / "calls").find("--user enable --now umbra-saver.service\n"), std::string::npos);

  // Back to a session without: the unit goes, the entry comes.
  fs::remove(fDir / "bin" / "session");
  ASSERT_EQ(Saver("--enable").status, 0);
  EXPECT_EQ(StartEntries(), std::vector<std::string>{Entry().string()});

  WithSystemctl(true);
  ASSERT_EQ(Saver("--enable").status, 0);
  const Outcome off = Saver("--disable");
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_NE(off.out.find("disabled the systemd user unit"), std::string::npos) << off.out;
  EXPECT_TRUE(StartEntries().empty());
  EXPECT_NE(read_file(fDir / "bin" / "calls").find("--user disable --now umbra-saver.service\n"), std::string::npos);
}

TEST_F(SaverStart, AUnitThatCannotBeEnabledIsOneLineAndNoEntry) {
  WithSystemctl(true);
  std::ofstream(fDir / "bin" / "fail").put('\n');
  const Outcome on = Saver("--enable");
  EXPECT_EQ(on.status, 1);
  ASSERT_EQ(on.ErrLines().size(), 1u) << on.err;
  EXPECT_NE(on.err.find("Unit file umbra-saver.service does not exist"), std::string::npos) << on.err;
  EXPECT_TRUE(StartEntries().empty());
  // One of the two, and not beside another command.
  EXPECT_EQ(run_umbra({"saver", "--enable", "--disable"}).status, 2);
  EXPECT_EQ(run_umbra({"saver", "--from-session", "--status"}).status, 2);
}

}  // namespace
}  // namespace umbra::test
