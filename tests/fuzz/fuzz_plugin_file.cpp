// libFuzzer target: the checks of a plug-in file on any bytes.
//
// Whatever the file holds, the checks return or refuse it in one line that
// names the file; they never read outside it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/HostError.h"
#include "plugin/PluginFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("fuzz-plugin", MFD_CLOEXEC);
  if (fd < 0) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  try {
    umbra::check_plugin_file(path);
  } catch (const umbra::HostError& e) {
    const std::string message = e.what();
    // The file comes first: "PATH: what is wrong", or "PATH carries ..." and
    // "PATH was built for ..." for the interface version.
    const bool named = message.rfind(path + ": ", 0) == 0 || message.rfind(path + " ", 0) == 0;
    if (!named || message.find('\n') != std::string::npos) {
      std::fprintf(stderr, "fuzz_plugin_file: not one line naming the file: %s\n", message.c_str());
      std::abort();
    }
  }
  return 0;
}
