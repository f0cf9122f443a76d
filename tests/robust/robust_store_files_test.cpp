// The settings-store reader on a corpus of damaged files (truncated, wrong
// types, duplicate keys, huge numbers, invalid UTF-8, deep nesting …): none
// crashes it; each gives either a valid record or an error naming the file
// and a line, and a damaged file is never overwritten.
//
// A file's name says what it must give: good-* a record, bad-* an error,
// any-* either (the form the fuzzer's finds are kept in).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Message.h"
#include "settings/SettingsStore.h"
#include "settings/StoreFile.h"
#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

}  // namespace
}  // namespace umbra::test
