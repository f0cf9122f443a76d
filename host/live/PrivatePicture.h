// A picture in a PNG file that only this user can read, for the time a
// module's process needs it: how a full-screen run hands each monitor's
// process its piece of the desktop.
#pragma once

#include <filesystem>

#include "Canvas.h"

namespace umbra {

class PrivatePicture {
 public:
  // In $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp. Throws a HostError
  // (status 1) when it cannot be written.
  explicit PrivatePicture(const Canvas& picture);
  // Removes the file.
  ~PrivatePicture();
  PrivatePicture(const PrivatePicture&) = delete;
  PrivatePicture& operator=(const PrivatePicture&) = delete;

  const std::filesystem::path& path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

}  // namespace umbra
