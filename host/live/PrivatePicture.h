// A picture held in memory that has no name anywhere, for the time a
// module's process needs it: how a full-screen run hands each monitor's
// process its piece of the desktop. A capture of the desktop is private;
// as an anonymous memory file (memfd) handed down as a descriptor, nothing
// of it is ever on disk, nor left behind however the run ends.
#pragma once

#include <string>

#include "Canvas.h"

namespace umbra {

class PrivatePicture {
 public:
  // The picture as a PNG in a sealed memory file. Throws a HostError
  // (status 1) when it cannot be made.
  explicit PrivatePicture(const Canvas& picture);
  ~PrivatePicture();
  PrivatePicture(const PrivatePicture&) = delete;
  PrivatePicture& operator=(const PrivatePicture&) = delete;

  // Close-on-exec: a child that is to read it gets it as a descriptor of
  // its own (ModuleChild).
  int fd() const { return fFd; }

  // The picture behind a descriptor handed down, given by its number as
  // text; read from its start whatever its offset (several processes may
  // share one), then closed. Throws a HostError (status 1) when it holds
  // no picture.
  static Canvas Read(const std::string& descriptor);

 private:
  int fFd = -1;
};

}  // namespace umbra
