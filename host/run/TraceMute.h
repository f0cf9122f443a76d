// Silences the draw-call log while the host itself draws on a module's view:
// only calls the module makes belong in the trace.
#pragma once

#include <cstdio>

#include "Trace.h"
#include "private/HostHooks.h"

namespace umbra {

class TraceMute {
 public:
  TraceMute() : fSaved(trace::g_output) { trace::set_output(nullptr); }
  ~TraceMute() { trace::set_output(fSaved); }
  TraceMute(const TraceMute&) = delete;
  TraceMute& operator=(const TraceMute&) = delete;

 private:
  std::FILE* fSaved;
};

}  // namespace umbra
