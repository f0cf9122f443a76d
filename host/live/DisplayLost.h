// The failure of a live run whose display went away under it (the X server,
// the Wayland compositor): status 1, in one line. A full-screen run's module
// processes leave quietly on it, and the run says it once. A connection the
// display ended for a fault of its own (a Wayland protocol error) is lost
// too, but to that process alone: nobody else will say it.
#pragma once

#include <string>

#include "base/HostError.h"

namespace umbra {

class DisplayLost : public HostError {
 public:
  explicit DisplayLost(const std::string& message, bool gone = true) : HostError(1, message), fGone(gone) {}
  // The display itself went, for every client.
  bool Gone() const { return fGone; }

 private:
  bool fGone;
};

}  // namespace umbra
