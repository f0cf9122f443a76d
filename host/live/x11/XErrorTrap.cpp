#include "live/x11/XErrorTrap.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace umbra {

struct XErrorTraps {
  static std::vector<XErrorTrap*>& All() {
    static std::vector<XErrorTrap*> traps;  // oldest first
    return traps;
  }
  // While a handler that came between two traps hears an error: where the
  // traps' turn goes on should it hand the error back.
  static size_t& Resume() {
    static size_t below = 0;
    return below;
  }
  static bool& Inside() {
    static bool inside = false;
    return inside;
  }

  static int Handle(Display* display, XErrorEvent* error) {
    const std::vector<XErrorTrap*>& traps = All();
    size_t i = Inside() ? Resume() : traps.size();
    while (i > 0) {
      XErrorTrap& trap = *traps[--i];
      if (trap.fTakes == nullptr || trap.fTakes(error->error_code, error->request_code)) {
        trap.fLast = error->error_code;
        return 0;
      }
      const auto before = reinterpret_cast<XErrorHandler>(trap.fBefore);
      if (before == Handle) continue;
      if (before == nullptr) return 0;
      // Another handler came before this trap (SDL puts its own in front of
      // the one it finds, and hands it what it does not want).
      const bool inside = Inside();
      const size_t resume = Resume();
      Inside() = true;
      Resume() = i;
      const int result = before(display, error);
      Inside() = inside;
      Resume() = resume;
      return result;
    }
    return 0;
  }
};

XErrorTrap::XErrorTrap(Takes takes) : fTakes(takes) {
  fBefore = reinterpret_cast<void (*)()>(XSetErrorHandler(XErrorTraps::Handle));
  XErrorTraps::All().push_back(this);
}

XErrorTrap::~XErrorTrap() {
  std::vector<XErrorTrap*>& traps = XErrorTraps::All();
  const auto self = std::find(traps.begin(), traps.end(), this);
  if (self + 1 == traps.end()) {
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(fBefore));
  } else {
    // Gone before a newer one: that one now hands on to what this one did.
    (*(self + 1))->fBefore = fBefore;
  }
  traps.erase(self);
}

}  // namespace umbra
