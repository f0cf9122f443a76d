// The saver's settings file and its inhibitions, without a display: times
// with units, values out of range, a damaged file left as it is, and the
// limits on what clients may hold.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host_process.h"
#include "saver/Inhibitions.h"
#include "settings/SaverSettings.h"

namespace umbra::test {
namespace {

// Each accepted text is parsed, formatted and parsed again. The milliseconds are compared rather
// than the text, since the formatter picks its own unit: what was typed as 1.5m may come back as
// 90s.
TEST(SaverSettings, DurationsReadWithTheirUnitAndWriteBackTheSame) {
  struct Case {
    const char* text;
    // Empty for a text that must be refused.
    std::optional<Millis> ms;
  };
  // A bare number is refused for want of a unit, yet zero is a valid duration here. Whether a key
  // accepts zero is decided later, in set_saver_setting.
  const Case cases[] = {
      {"2s", 2000},       {"10m", 600000}, {"1h", 3600000}, {"1.5s", 1500}, {"250ms", 250}, {"0s", 0},
      {"10", std::nullopt}, {"-1s", std::nullopt}, {"s", std::nullopt}, {"1x", std::nullopt},
      {"1.s", std::nullopt}, {"1..2s", std::nullopt}, {"", std::nullopt}, {"99999999d", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_duration(c.text), c.ms);
    if (c.ms) {
      EXPECT_EQ(parse_duration(format_duration(*c.ms)), c.ms);
    }
  }
  // 90000 ms is no whole number of minutes, so it stays in seconds; 600000 is exactly 10 times
  // 60000 and moves up to minutes.
  EXPECT_EQ(format_duration(90000), "90s");
  EXPECT_EQ(format_duration(600000), "10m");
  EXPECT_EQ(format_duration(1500), "1.5s");
}

TEST(SaverSettings, BadValuesAreRefusedWithTheKeyAndLeaveTheSettingsAlone) {
  struct Case {
    const char* key;
    const char* value;
    // Text the error must contain: the key, or for a key that does not exist the complaint itself.
    const char* says;
  };
  // Several of these are well-formed durations, such as 0s for timeout, 500ms for cycle and 1m for
  // fade, so it is the limits of the single key that refuse them.
  const Case cases[] = {
      {"timeout", "0s", "timeout"},          {"timeout", "-5m", "timeout"},   {"timeout", "2d", "timeout"},
      {"cycle", "500ms", "cycle"},           {"lock_after", "1y", "lock_after"}, {"fade", "1m", "fade"},
      {"modules", "", "modules"},            {"modules", "a,,b", "modules"},  {"modules", "../x", "modules"},
      {"lock_command", "  ", "lock_command"}, {"colour", "red", "unknown saver setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Fresh for each case, so that comparing with the defaults afterwards shows a refused value
    // changed nothing.
    SaverSettings settings;
    std::string error;
    EXPECT_FALSE(set_saver_setting(&settings, c.key, c.value, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(settings, SaverSettings());
  }
  SaverSettings settings;
  std::string error;
  ASSERT_TRUE(set_saver_setting(&settings, "modules", " Melt , Probe ", &error)) << error;
  EXPECT_EQ(settings.modules, (std::vector<std::string>{"Melt", "Probe"}));
  // Random is held as an empty list. It is set after two names so that the check sees the list
  // being cleared; an empty value, by contrast, is refused above.
  ASSERT_TRUE(set_saver_setting(&settings, "modules", "random", &error));
  EXPECT_TRUE(settings.modules.empty());
}

TEST(SaverSettings, FileRoundTripsAndABadLineKeepsOnlyThatDefault) {
  SaverSettings settings;
  std::string error;
  ASSERT_TRUE(set_saver_setting(&settings, "timeout", "2s", &error));
  ASSERT_TRUE(set_saver_setting(&settings, "modules", "Probe,Quiet", &error));
  // The inner quotes and spaces have to survive being written as a quoted string and read back.
  ASSERT_TRUE(set_saver_setting(&settings, "lock_command", "xsecurelock --x \"a b\"", &error));
  const SaverSettingsFile back = parse_saver_settings(format_saver_settings(settings), "saver.toml");
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(back.settings, settings);

  // One good line, then a value out of range, an unknown key and a number without quotes. The file
  // still parses, so it is not damaged, and the good timeout counts.
  const SaverSettingsFile mixed =
      parse_saver_settings("timeout = \"2s\"\ncycle = \"-1m\"\nshade = \"x\"\nblank_after = 5\n", "saver.toml");
  EXPECT_FALSE(mixed.damaged);
  EXPECT_EQ(mixed.settings.timeout, 2000);
  EXPECT_EQ(mixed.settings.cycle, SaverSettings().cycle);
  ASSERT_EQ(mixed.problems.size(), 3u);
  // rfind from position 0 matches only at the start, so each problem must begin with the file name
  // and its line.
  EXPECT_EQ(mixed.problems[0].rfind("saver.toml:2: bad cycle", 0), 0u) << mixed.problems[0];
  EXPECT_EQ(mixed.problems[1].rfind("saver.toml:3: unknown saver setting", 0), 0u) << mixed.problems[1];
  EXPECT_EQ(mixed.problems[2].rfind("saver.toml:4: blank_after must be", 0), 0u) << mixed.problems[2];
}

TEST(SaverSettings, DamagedFileIsReportedWithItsLineAndNeverOverwritten) {
  TempDir dir;
  const std::string damaged = "timeout = \"2s\"\n\nmodules = [\"Probe\"\n";
  {
    std::ofstream(saver_settings_path(dir.path())) << damaged;
  }
  const SaverSettingsFile file = load_saver_settings(dir.path());
  EXPECT_TRUE(file.damaged);
  EXPECT_EQ(file.settings, SaverSettings());
  ASSERT_EQ(file.problems.size(), 1u);
  EXPECT_NE(file.problems[0].find("saver.toml:3"), std::string::npos) << file.problems[0];
  std::string error;
  // The new value is valid in itself; the update fails because of the file's state.
  EXPECT_FALSE(update_saver_settings(dir.path(), {"timeout=5m"}, &error));
  EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
  EXPECT_EQ(read_file(saver_settings_path(dir.path())), damaged);
}

TEST(SaverSettings, UpdateKeepsEarlierChangesAndABadValueWritesNothing) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(update_saver_settings(dir.path(), {"timeout=2s"}, &error)) << error;
  // Has to read the file first, or the timeout of the earlier call would be lost.
  ASSERT_TRUE(update_saver_settings(dir.path(), {"lock_after=1h", "modules=Probe"}, &error)) << error;
  const std::string before = read_file(saver_settings_path(dir.path()));
  // The valid cycle comes before the bad timeout, so writing change by change would leave the
  // cycle behind.
  EXPECT_FALSE(update_saver_settings(dir.path(), {"cycle=1m", "timeout=never"}, &error));
  EXPECT_EQ(read_file(saver_settings_path(dir.path())), before);
  const SaverSettingsFile file = load_saver_settings(dir.path());
  EXPECT_TRUE(file.problems.empty());
  EXPECT_EQ(file.settings.timeout, 2000);
  EXPECT_EQ(file.settings.lockAfter, 3600000);
  EXPECT_EQ(file.settings.cycle, SaverSettings().cycle);
  EXPECT_EQ(file.settings.modules, std::vector<std::string>{"Probe"});
  // Only the file and its lock: no temporary left behind.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"saver.toml", "saver.toml.lock"}));
}

TEST(Inhibitions, CookiesBelongToTheirCallerAndEachCallerIsBounded) {
  Inhibitions held;
  Inhibitions::Refusal refusal;
  const uint32_t a = held.Add(":1.5", "player", "video", &refusal);
  // An overlong reason is cut to the limit, not refused.
  const uint32_t b = held.Add(":1.6", "browser", std::string(5000, 'x'), &refusal);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_LE(held.All().back().reason.size(), Inhibitions::kTextLimit);
  EXPECT_FALSE(held.Remove(":1.6", a)) << "another caller's cookie";
  EXPECT_FALSE(held.Remove(":1.5", 999999));
  EXPECT_TRUE(held.Remove(":1.5", a));
  EXPECT_FALSE(held.Remove(":1.5", a)) << "twice";

  // Starts at 1 because this caller already holds b; the next Add is then one too many.
  for (size_t i = 1; i < Inhibitions::kPerCaller; ++i) ASSERT_NE(held.Add(":1.6", "browser", "", &refusal), 0u);
  EXPECT_EQ(held.Add(":1.6", "browser", "", &refusal), 0u);
  EXPECT_EQ(refusal, Inhibitions::Refusal::kCallerFull);
  EXPECT_NE(held.Add(":1.7", "other", "", &refusal), 0u);
  EXPECT_EQ(held.RemoveCaller(":1.6"), Inhibitions::kPerCaller);
  // Only the entry of :1.7 remains, as a was removed earlier.
  EXPECT_EQ(held.All().size(), 1u);
  EXPECT_NE(held.Add(":1.6", "browser", "", &refusal), 0u) << "a caller that left starts again";

  Inhibitions full;
  // A different caller each time, so the limit per caller is not what stops the next one.
  for (size_t i = 0; i < Inhibitions::kTotal; ++i)
    ASSERT_NE(full.Add(":2." + std::to_string(i), "app", "", &refusal), 0u);
  EXPECT_EQ(full.Add(":3.0", "app", "", &refusal), 0u);
  EXPECT_EQ(refusal, Inhibitions::Refusal::kAllFull);
}

}  // namespace
}  // namespace umbra::test
