#include "base/ProgramPlace.h"

#include <sys/prctl.h>

#include <cstring>
#include <system_error>

// Set by the build (host/base/CMakeLists.txt).
#ifndef UMBRA_BUILD_BIN_DIR
#define UMBRA_BUILD_BIN_DIR ""
#endif

namespace fs = std::filesystem;

namespace umbra {

fs::path program_file() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

bool runs_from_build_tree() {
  const fs::path exe = program_file();
  if (exe.empty() || std::string(UMBRA_BUILD_BIN_DIR).empty()) return false;
  // The same folder, not merely the same name: the kernel's path of the
  // program has its links resolved, and so has the build's.
  std::error_code ec;
  return fs::equivalent(exe.parent_path(), UMBRA_BUILD_BIN_DIR, ec) && !ec;
}

void take_program_name() {
  char name[17] = {};
  if (::prctl(PR_GET_NAME, name) == 0 && std::strcmp(name, "exe") == 0) ::prctl(PR_SET_NAME, kProgramName);
}

}  // namespace umbra
