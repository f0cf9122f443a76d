// The settings-store reader on a corpus of damaged files (truncated, wrong
// types, duplicate keys, huge numbers, invalid UTF-8, deep nesting …): none
// crashes it; each gives either a valid record or an error naming the file
// and a line, and a damaged file is never overwritten.
//
// A file's name says what it must give: good-* a record, bad-* an error,
// any-* either (the form the fuzzer's finds are kept in).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Message.h"
#include "settings/SettingsStore.h"
#include "settings/StoreFile.h"
#include "host_process.h"
#include "live_x11.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

std::vector<fs::path> corpus() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(UMBRA_TEST_DATA) / "store"))
    if (entry.path().extension() == ".toml") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The line number an error "<source>:<line>: <what>" gives, or 0.
long error_line(const std::string& error, const std::string& source) {
  if (error.rfind(source + ":", 0) != 0) return 0;
  const std::string rest = error.substr(source.size() + 1);
  size_t digits = 0;
  while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
  if (digits == 0 || digits > 9 || rest.compare(digits, 2, ": ") != 0) return 0;
  return std::stol(rest.substr(0, digits));
}

long line_count(const std::string& text) { return 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

TEST(DamagedStoreFiles, TheCorpusIsThere) { EXPECT_GE(corpus().size(), 50u); }

TEST(DamagedStoreFiles, EachGivesARecordOrAnErrorWithItsLine) {
  for (const fs::path& file : corpus()) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    const std::string text = read_file(file);
    BMessage record;
    record.AddInt32("left over", 1);  // a parse starts from an empty record
    std::string error;
    const bool ok = parse_settings_file(text, file.string(), &record, &error);
    if (ok) {
      EXPECT_NE(record.GetInfo("left over", nullptr), B_OK);
      EXPECT_NE(name.rfind("bad-", 0), 0u) << "parsed, should not";
    } else {
      const long line = error_line(error, file.string());
      EXPECT_GE(line, 1) << error;
      EXPECT_LE(line, line_count(text)) << error;
      EXPECT_NE(name.rfind("good-", 0), 0u) << error;
    }
  }
}

// Through the store as a user's file: loaded or reported, and a damaged
// one is left byte for byte as it was when a save is refused.
TEST(DamagedStoreFiles, TheStoreReportsThemAndNeverOverwritesThem) {
  TempDir dir;
  const SettingsStore store(dir.path());
  for (const fs::path& file : corpus()) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = read_file(file);
    const fs::path stored = store.PathFor("Melt");
    std::ofstream(stored, std::ios::binary) << text;
    const SettingsStore::LoadResult loaded = store.Load("Melt");
    BMessage change;
    change.AddInt32("delay", 1);
    std::string error;
    const bool saved = store.Save("Melt", change, &error);
    if (loaded.status == SettingsStore::Status::kLoaded) {
      EXPECT_TRUE(saved) << error;
    } else {
      EXPECT_EQ(loaded.status, SettingsStore::Status::kInvalid);
      EXPECT_GE(error_line(loaded.error, stored.string()), 1) << loaded.error;
      EXPECT_FALSE(saved);
      EXPECT_EQ(read_file(stored), text);
    }
    fs::remove(stored);
  }
}

// Store files that are no settings file for the program to read: each
// command that reads the store ends (a FIFO once hung them all, the lock
// held; a deep file crashed them), says so in one line that names the file
// and holds no control character, and leaves the thing as it was.
TEST(UnusableStoreFiles, EveryCommandSaysSoInOneLineAndLeavesThemAlone) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes the module's store file
    const char* says;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is not a regular file"},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "Too many levels of symbolic links"},
      {"larger than the limit",
       [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(kMaxStoreFileSize + 1, '#'); },
       "too large"},
      {"a dotted key 32 000 levels deep",
       [](const fs::path& p) {
         std::ofstream out(p, std::ios::binary);
         for (int level = 0; level < 32000; ++level) out << "a.";
         out << "a = 1\n";
       },
       ":1: nested deeper than"},
      {"a field name that forges a line and holds escapes",
       [](const fs::path& p) {
         std::ofstream(p, std::ios::binary)
             << "[[field]]\nname = \"x\\u001b[2J\\nbrightColors bool true\"\ntype = \"bool\"\nvalue = true\n";
       },
       ":2: field name \"x\\x1b[2J\\nbrightColors bool true\" is not a key"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"settings", "Melt"},
      {"settings", "Melt", "--set", "delay=3"},
      {"render", "Melt", "--frames", "1", "-o"},  // the output is added below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir store;
    TempDir out;
    const fs::path file = store / "Melt.toml";
    c.make(file);
    const auto kind = fs::symlink_status(file).type();
    const std::string text = kind == fs::file_type::regular ? read_file(file) : "";
    for (std::vector<std::string> args : commands) {
      SCOPED_TRACE(args[0] + " " + args.back());
      if (args[0] == "render") args.push_back((out / "melt.png").string());
      UmbraProcess umbra(args, {{"UMBRA_CONFIG_DIR", store.path().string()}, {"DISPLAY", ""}});
      const std::optional<Outcome> r = umbra.Wait(std::chrono::seconds(30));
      ASSERT_TRUE(r) << "still running";
      // render runs from the defaults; the others cannot do what was asked.
      EXPECT_EQ(r->status, args[0] == "render" ? 0 : 1) << r->err;
      ASSERT_EQ(r->ErrLines().size(), 1u) << r->err;
      const std::string line = r->ErrLines()[0];
      EXPECT_EQ(line.rfind("umbra: ", 0), 0u) << line;
      EXPECT_NE(line.find(file.string() + ":"), std::string::npos) << line;
      EXPECT_NE(line.find(c.says), std::string::npos) << line;
      for (char ch : line) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
      EXPECT_EQ(fs::symlink_status(file).type(), kind);
    }
    if (kind == fs::file_type::regular) {
      EXPECT_TRUE(read_file(file) == text);
    }
    // No temporary file, nor anything else.
    EXPECT_EQ(store.Entries(), (std::vector<std::string>{"Melt.lock", "Melt.toml"}));
  }
}

}  // namespace
}  // namespace umbra::test
