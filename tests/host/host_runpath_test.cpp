// The library search paths the build writes into its programs and
// libraries. An empty entry (a leading, trailing or doubled ':') or a
// relative one makes the loader search the current folder, so a library
// planted wherever a user happens to stand would run in `umbra list`.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool is_elf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  in.read(magic, sizeof magic);
  return in.gcount() == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The RPATH and RUNPATH values `readelf -d` shows, one string each.
std::vector<std::string> search_paths(const fs::path& file) {
  const std::string command = "readelf -d '" + file.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::vector<std::string> paths;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text = line;
    if (text.find("(RUNPATH)") == std::string::npos && text.find("(RPATH)") == std::string::npos) continue;
    const size_t open = text.find('[');
    const size_t close = text.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open)
      paths.push_back(text.substr(open + 1, close - open - 1));
  }
  pclose(pipe);
  return paths;
}

// What is wrong with one search path, or "" when nothing is.
std::string fault_of(const std::string& path) {
  size_t begin = 0;
  for (;;) {
    const size_t end = std::min(path.find(':', begin), path.size());
    const std::string entry = path.substr(begin, end - begin);
    if (entry.empty()) return "an empty entry";
    if (entry[0] != '/' && entry.rfind("$ORIGIN", 0) != 0) return "the relative entry \"" + entry + "\"";
    if (end == path.size()) return "";
    begin = end + 1;
  }
}

TEST(SearchPaths, NoBuiltFileSearchesTheCurrentFolder) {
  const fs::path build = fs::path(UMBRA_BIN).parent_path().parent_path();
  struct Folder {
    const char* name;
    bool recursive;
  } const folders[] = {
      {"bin", false},         {"lib", false},         {"modules", false}, {"test-plugins", true},
      {"bad-plugins", false}, {"sweep-faulty", false}, {"tests", false},   {"bench", false},
  };
  std::vector<fs::path> files;
  for (const Folder& folder : folders) {
    std::error_code ec;
    if (folder.recursive) {
      for (fs::recursive_directory_iterator it(build / folder.name, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && is_elf(it->path())) files.push_back(it->path());
    } else {
      for (fs::directory_iterator it(build / folder.name, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && is_elf(it->path())) files.push_back(it->path());
    }
  }
  // The program, its library and every module at least.
  ASSERT_GE(files.size(), 12u);
  int withPath = 0;
  for (const fs::path& file : files) {
    for (const std::string& path : search_paths(file)) {
      ++withPath;
      EXPECT_EQ(fault_of(path), "") << file << " searches \"" << path << "\"";
    }
  }
  // The program has one, to find its library.
  EXPECT_GT(withPath, 0);
  EXPECT_EQ(search_paths(build / "bin" / "umbra").size(), 1u);
}

}  // namespace
