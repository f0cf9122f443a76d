/*
 * Stops a command whose output path is taken, judging a link itself rather than its target.
 */
#include "base/NoClobber.h"

#include <system_error>

#include "base/HostError.h"

namespace fs = std::filesystem;

namespace umbra {

void refuse_existing_output(const fs::path& out) {
  if (out == "-") return;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(out, ec);
  if (ec || !fs::exists(status)) return;
  // A folder that cannot be read is refused too.
  if (fs::is_directory(status) && fs::is_empty(out, ec) && !ec) return;
  throw failure(out.string() + " already exists: not overwritten (--no-clobber)");
}

}  // namespace umbra
