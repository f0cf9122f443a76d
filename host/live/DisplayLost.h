// The failure of a live run whose display went away under it (the X server,
// the Wayland compositor): status 1, in one line. A full-screen run's module
// processes leave quietly on it, and the run says it once.
#pragma once

#include <string>

#include "base/HostError.h"

namespace umbra {

class DisplayLost : public HostError {
 public:
  explicit DisplayLost(const std::string& message) : HostError(1, message) {}
};

}  // namespace umbra
