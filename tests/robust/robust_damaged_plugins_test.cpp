// Plug-ins with a few damaged bytes in their headers, as a bad copy or a
// bad disk leaves them: the loader trusts the headers and faults on many
// such files, so the host checks them first. Loading one either works or
// fails in one line; it never crashes the program, and `umbra list` over a
// folder of them lists or reports each.
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/HostError.h"
#include "host_process.h"
#include "plugin/PluginFile.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

constexpr int kFiles = 300;

enum class Part { kElfAndProgramHeaders, kSectionHeaders };

// File `index` of a seeded series: a real module with one to four bytes of
// the part changed.
std::string damaged(const std::string& original, Part part, int index) {
  Elf64_Ehdr header;
  std::memcpy(&header, original.data(), sizeof header);
  uint64_t begin = 0, end = header.e_phoff + uint64_t{header.e_phnum} * header.e_phentsize;
  if (part == Part::kSectionHeaders) {
    begin = header.e_shoff;
    end = header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize;
  }
  std::mt19937 gen(static_cast<unsigned>(index) * 7919u + (part == Part::kSectionHeaders ? 1u : 0u));
  std::string bytes = original;
  const int count = std::uniform_int_distribution<int>(1, 4)(gen);
  for (int i = 0; i < count; ++i) {
    const uint64_t at = std::uniform_int_distribution<uint64_t>(begin, end - 1)(gen);
    bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(gen));
  }
  return bytes;
}

// The folder of damaged files, made once.
class DamagedPlugins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fDir = new TempDir;
    const std::string original = read_file(real_module("Melt"));
    ASSERT_GT(original.size(), sizeof(Elf64_Ehdr));
    for (Part part : {Part::kElfAndProgramHeaders, Part::kSectionHeaders}) {
      const fs::path folder = *fDir / (part == Part::kSectionHeaders ? "sections" : "segments");
      fs::create_directory(folder);
      for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%03d.so", i);
        std::ofstream(folder / name, std::ios::binary) << damaged(original, part, i);
      }
    }
  }
  static void TearDownTestSuite() {
    delete fDir;
    fDir = nullptr;
  }

  static std::vector<fs::path> Files(const char* folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(*fDir / folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  static TempDir* fDir;
};

TempDir* DamagedPlugins::fDir = nullptr;

// The loader is tried in the child `list` makes of each file, so that a
// file the checks let through and the loader faults on shows as "crashed
// in dlopen".
TEST_F(DamagedPlugins, ListListsOrReportsEachAndTheLoaderNeverCrashes) {
  const Outcome r = run_umbra({"list"}, {{"UMBRA_MODULE_PATH", (*fDir / "segments").string()}});
  EXPECT_EQ(r.status, 1);
  for (const std::vector<std::string>& lines : {r.OutLines(), r.ErrLines()}) {
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("while loading"), std::string::npos) << line;
      EXPECT_EQ(line.find(" in dlopen"), std::string::npos) << line;
    }
  }
  // A line for every file and every real module.
  size_t modules = 0;
  for (const auto& entry : fs::directory_iterator(UMBRA_BUILD_MODULE_DIR)) modules += entry.path().extension() == ".so";
  EXPECT_EQ(r.OutLines().size() + r.ErrLines().size(), kFiles + modules) << r.err;
  size_t refused = 0;
  for (const std::string& line : r.ErrLines()) refused += line.find(": cannot load: ") != std::string::npos;
  EXPECT_GT(refused, kFiles / 3u) << r.err;

  // A command of one such module fails in one line.
  const std::string first = r.ErrLines().front();
  const std::string file = first.substr(std::string("umbra: ").size(), first.find(": cannot load") - 7);
  const Outcome one = run_umbra({"trace", file});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err, first + "\n");
}

// The loader does not read the section headers, but they must agree with
// the segments: a file whose sections are damaged is damaged.
TEST_F(DamagedPlugins, DamagedSectionHeadersAreRefusedInOneLine) {
  int refused = 0;
  for (const fs::path& file : Files("sections")) {
    try {
      check_plugin_file(file);
    } catch (const HostError& e) {
      ++refused;
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(file.string() + ": cannot load: ", 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
  EXPECT_GT(refused, kFiles / 3);
}

// A name from the file is shown with its control characters escaped: a
// section named to clear the terminal and forge a line, out of place.
TEST_F(DamagedPlugins, ANameFromTheFileIsShownEscaped) {
  std::string bytes = read_file(real_module("Melt"));
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  auto section = [&](size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  for (size_t i = 1; i < header.e_shnum; ++i) {
    Elf64_Shdr s = section(i);
    if (std::string(bytes.data() + names.sh_offset + s.sh_name) != ".text") continue;
    std::memcpy(bytes.data() + names.sh_offset + s.sh_name, "\x1b[2J\n", 5);
    s.sh_addr += 0x100000;
    std::memcpy(bytes.data() + header.e_shoff + i * sizeof s, &s, sizeof s);
  }
  const fs::path file = *fDir / "Forged.so";
  std::ofstream(file, std::ios::binary) << bytes;
  try {
    check_plugin_file(file);
    ADD_FAILURE() << "accepted";
  } catch (const HostError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() +
                                         ": cannot load: damaged headers (section \\x1b[2J\\x0a is not where the "
                                         "segments put it)");
  }
}

}  // namespace
}  // namespace umbra::test
