// A copy of the program outside its build tree, laid out as an
// installation: it must not search the build's folders, which may since have
// been deleted and made again by someone else. The build's own program
// still does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

const fs::path kBuild = fs::path(UMBRA_BIN).parent_path().parent_path();

// <dir>/bin/umbra and <dir>/lib/libumbra_platform.so.N (the file, not the
// build's link to it).
fs::path install_copy(const TempDir& dir) {
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "lib");
  fs::copy_file(UMBRA_BIN, dir / "bin" / "umbra");
  for (const auto& entry : fs::directory_iterator(kBuild / "lib"))
    if (entry.path().filename().string().rfind("libumbra_platform.so.", 0) == 0 && !entry.is_symlink())
      fs::copy_file(entry.path(), dir / "lib" / entry.path().filename());
  return dir / "bin" / "umbra";
}

TEST(InstalledProgram, SearchesNoModuleOfTheBuildTree) {
  TempDir dir;
  const fs::path umbra = install_copy(dir);
  const Outcome copy = run_program({umbra.string(), "list"}, {{"UMBRA_MODULE_PATH", ""}});
  EXPECT_EQ(copy.out, "");
  EXPECT_NE(copy.err.find("no modules found"), std::string::npos) << copy.err;
  EXPECT_EQ(copy.err.find(UMBRA_BUILD_MODULE_DIR), std::string::npos) << copy.err;
  // An unknown module is the command's mistake.
  EXPECT_EQ(run_program({umbra.string(), "trace", "Melt"}, {{"UMBRA_MODULE_PATH", ""}}).status, 2);

  // The build's program, also through a link from elsewhere.
  fs::create_symlink(UMBRA_BIN, dir / "link");
  const Outcome own = run_program({(dir / "link").string(), "list"}, {{"UMBRA_MODULE_PATH", ""}});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find(std::string("Melt\t") + UMBRA_BUILD_MODULE_DIR + "/Melt.so\t"), std::string::npos)
      << own.out;
}

TEST(InstalledProgram, SearchesNoWebProgramOfTheBuildTree) {
  TempDir dir;
  const fs::path umbra = install_copy(dir);
  const Outcome r = run_program({umbra.string(), "gallery", (dir / "site").string()}, {{"UMBRA_WEB_DIR", ""}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("no WebAssembly program"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find((kBuild / "web").string()), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "site" / "umbra-web.js"));
}

}  // namespace
}  // namespace umbra::test
