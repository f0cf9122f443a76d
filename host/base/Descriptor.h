// A file descriptor closed when it goes, so that no error path leaks one.
#pragma once

#include <unistd.h>

namespace umbra {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fFd(fd) {}
  ~Descriptor() {
    if (fFd >= 0) ::close(fFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fFd; }

 private:
  int fFd;
};

}  // namespace umbra
