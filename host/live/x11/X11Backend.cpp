#include "live/x11/X11Backend.h"

#include <X11/X.h>
#include <X11/Xproto.h>

#include <cstdlib>
#include <utility>

#include "base/HostError.h"

#include "live/sdl/LiveWindow.h"
#include "live/x11/DesktopCapture.h"
#include "live/x11/ForeignWindow.h"
#include "live/x11/XDisplay.h"
#include "live/x11/XErrorTrap.h"
#include "live/x11/XMonitorDesk.h"
#include "live/x11/XMonitors.h"
#include "live/x11/XSession.h"

namespace umbra {

namespace {

// SDL's X11 driver wakes a waiting event loop by sending an event to the
// window over a second connection. When a key ends the run, that event can
// reach the server after the window is destroyed; the server's BadWindow
// then arrives when SDL closes the connection, and Xlib's default handler
// would end the program with status 1 after a clean run. Every other error
// goes on to that handler.
bool wakeup_to_gone_window(int error, int request) { return error == BadWindow && request == X_SendEvent; }

// Our window, with the trap for the wake-ups to it around its whole life:
// SDL's driver keeps the handler it found and puts it back before closing
// its connections, which is when the error shows.
class X11Window final : public LiveDisplay {
 public:
  explicit X11Window(const LiveWindow::Options& options) : fErrors(wakeup_to_gone_window), fWindow(options) {}

  ViewSize Size() const override { return fWindow.Size(); }
  void Show(const Canvas& picture, const std::function<bool()>& stop) override { fWindow.Show(picture, stop); }
  void Pump(bigtime_t wait, DisplayEvents* events) override { fWindow.Pump(wait, events); }
  bool WakesOnSignals() const override { return fWindow.WakesOnSignals(); }
  void SetTitle(const std::string& title) override { fWindow.SetTitle(title); }
  double RefreshRate() const override { return fWindow.RefreshRate(); }
  bool PointerPosition(int32* x, int32* y) const override { return fWindow.PointerPosition(x, y); }

 private:
  XErrorTrap fErrors;
  LiveWindow fWindow;
};

class X11Backend final : public LiveBackend {
 public:
  const char* Name() const override { return "x11"; }

  std::unique_ptr<LiveDisplay> OpenWindow(const WindowOptions& options) override {
    LiveWindow::Options window;
    window.title = options.title;
    window.size = options.size;
    window.driver = "x11";
    return std::make_unique<X11Window>(window);
  }
  std::unique_ptr<LiveDisplay> OpenForeignWindow(unsigned long id) override {
    return std::make_unique<ForeignWindow>(id);
  }
  std::unique_ptr<MonitorDesk> OpenDesk() override { return std::make_unique<XMonitorDesk>(); }
  std::unique_ptr<LiveDisplay> OpenOutputCover(const std::string&, bool) override {
    // Its desk hands each module's process a window of its own.
    throw failure("--output names a Wayland output; an X11 full-screen run hands its modules windows by --window-id");
  }
  std::vector<Monitor> Monitors() override {
    XDisplay display;
    return list_monitors(display.get());
  }
  std::optional<Canvas> CaptureDesktop(std::string* why, const std::function<bool()>& stop) override {
    return capture_desktop(why, stop);
  }
  std::unique_ptr<SaverSession> OpenSaverSession(std::function<void()> onGone) override {
    return std::make_unique<XSession>(std::move(onGone));
  }
};

}  // namespace

std::string probe_x11() {
  const char* name = std::getenv("DISPLAY");
  return name == nullptr || *name == '\0' ? "$DISPLAY is not set" : "";
}

std::unique_ptr<LiveBackend> open_x11_backend() {
  XDisplay display;
  return std::make_unique<X11Backend>();
}

}  // namespace umbra
