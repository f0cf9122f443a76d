// X errors caught instead of ending the program. Xlib's own handler reports
// an error and exits; but the windows we draw into may belong to others and
// go at any moment, a module's process draws into ours, and a server may
// refuse a request we can do without. Xlib has one handler for the whole
// process: traps nest, the newest asked first, and each puts back what was
// there before it when it goes.
#pragma once

namespace umbra {

class XErrorTrap {
 public:
  // Which errors it takes, by their error and request codes; the others go
  // to the trap before it, else to the handler that was there before any
  // trap. Null: every error.
  using Takes = bool (*)(int error, int request);

  explicit XErrorTrap(Takes takes = nullptr);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // The error code of the last error taken since it was made or cleared;
  // 0 for none. Errors arrive with the server's replies: after XSync, or
  // as events are read.
  int Last() const { return fLast; }
  void Clear() { fLast = 0; }

 private:
  friend struct XErrorTraps;
  Takes fTakes;
  int fLast = 0;
  void (*fBefore)() = nullptr;  // the handler that was there when this one came, as Xlib gave it
};

}  // namespace umbra
