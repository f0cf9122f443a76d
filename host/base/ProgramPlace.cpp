#include "base/ProgramPlace.h"

#include <sys/prctl.h>

#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace umbra {

fs::path program_file() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path build_tree() {
  // The kernel's path of the program has its links resolved, so a link to
  // the build's program from elsewhere is still the build's. The mark is
  // looked up beside the program rather than the build's path compiled in,
  // so that no binary carries the folder it was built in.
  const fs::path exe = program_file();
  if (exe.empty()) return {};
  std::error_code ec;
  if (!fs::is_regular_file(exe.parent_path() / kBuildTreeMark, ec)) return {};
  return exe.parent_path().parent_path();
}

void take_program_name() {
  char name[17] = {};
  if (::prctl(PR_GET_NAME, name) == 0 && std::strcmp(name, "exe") == 0) ::prctl(PR_SET_NAME, kProgramName);
}

}  // namespace umbra
