/*
 * Reads and writes the one-line file that keeps the editor's window size. Loading takes only a
 * small regular file and leaves the parsing to parse_view_size; saving goes through AtomicFile,
 * and a HostError on either side becomes an empty or false result.
 */
#include "editor/WindowSize.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/AtomicFile.h"
#include "base/Descriptor.h"
#include "base/HostError.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

fs::path size_file(const fs::path& configDir) { return configDir / "editor-window"; }

}  // namespace

std::optional<ViewSize> load_editor_window_size(const fs::path& configDir) {
  if (configDir.empty()) return std::nullopt;
  // Without waiting on a FIFO or reading a device: a line or nothing.
  const Descriptor fd(::open(size_file(configDir).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 64) return std::nullopt;
  // The 64 bytes allowed above fit whole, so a single read can take the longest line.
  char text[65];
  ssize_t n = 0;
  do n = ::read(fd.get(), text, sizeof text - 1);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  std::string line(text, static_cast<size_t>(n));
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  try {
    return parse_view_size(line);
  } catch (const HostError&) {
    return std::nullopt;
  }
}

bool save_editor_window_size(const fs::path& configDir, ViewSize size) {
  if (configDir.empty()) return false;
  try {
    // `ec` goes unread: a folder that could not be made shows when the file in it is opened.
    std::error_code ec;
    fs::create_directories(configDir, ec);
    AtomicFile out(size_file(configDir));
    std::fprintf(out.stream(), "%dx%d\n", static_cast<int>(size.width), static_cast<int>(size.height));
    out.Commit();
    return true;
  } catch (const HostError&) {
    return false;
  }
}

}  // namespace umbra
