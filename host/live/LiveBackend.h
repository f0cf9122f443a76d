// What live runs need of the desktop session they run in: one
// implementation per kind of session (X11; Wayland to come), each in a
// driver folder of its own (live/x11/, ...), chosen once by the driver
// table (live/drivers/LiveDrivers.h). Nothing above live/ knows which.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "base/ViewSize.h"
#include "live/LiveDisplay.h"
#include "live/Monitor.h"
#include "live/MonitorDesk.h"
#include "live/SaverSession.h"

namespace umbra {

// A window of our own for a run in a window (`run`, `config --panel`).
struct WindowOptions {
  std::string title;
  // Of the client area; a size larger than the display opens at the
  // display's, with a line on standard error.
  ViewSize size;
};

// What a command needs of a backend, as the driver table matches them: a
// driver serves some or all.
enum class LiveNeed : unsigned {
  kWindow = 1,         // a window of our own (run, config)
  kForeignWindow = 2,  // another program's window (run --window-id)
  kDesk = 4,           // every monitor, full screen (run --fullscreen)
  kMonitors = 8,       // the monitor list (monitors)
  kDisplay = 16,       // a display at all: the settings editor, which GTK shows itself
  kOutputCover = 32,   // a cover of one's own over a monitor (run --output: a full-screen run's module on Wayland)
  kSaverSession = 64,  // the screen saver service's session (saver)
};
constexpr unsigned operator|(LiveNeed a, LiveNeed b) { return static_cast<unsigned>(a) | static_cast<unsigned>(b); }
constexpr unsigned operator|(unsigned a, LiveNeed b) { return a | static_cast<unsigned>(b); }

class LiveBackend {
 public:
  virtual ~LiveBackend() = default;

  // As --backend and $UMBRA_BACKEND name it: "x11".
  virtual const char* Name() const = 0;

  // A resizable window of our own. Throws a HostError (status 1) naming
  // the cause when none can be opened.
  virtual std::unique_ptr<LiveDisplay> OpenWindow(const WindowOptions& options) = 0;
  // Another program's window, by the id the session gives windows (a
  // video player's, for `run --window-id`). Throws a HostError (status 1)
  // when there is no such window, or the session has no such ids.
  virtual std::unique_ptr<LiveDisplay> OpenForeignWindow(unsigned long id) = 0;
  // Every monitor, for a full-screen run. Throws a HostError (status 1).
  // Where a cover can be handed to another process (X11), the desk makes
  // one for each module's process and hands it over (--window-id ID, see
  // MonitorDesk::CoverOptions); where it cannot (Wayland), each module's
  // process covers its monitor itself (OpenOutputCover, --output NAME) and
  // ends on the input it hears there, which ends the run.
  virtual std::unique_ptr<MonitorDesk> OpenDesk() = 0;
  // A full-screen run's module's own cover over the monitor named so,
  // ended by input. `inRun`: started by a full-screen run, which ends the
  // module itself when the monitor goes and says once when the session
  // goes. Throws a HostError (status 1); a DisplayLost where the session
  // went meanwhile.
  virtual std::unique_ptr<LiveDisplay> OpenOutputCover(const std::string& monitor, bool inRun) = 0;
  // The monitors as a full-screen run covers them, as `umbra monitors`
  // lists them: in the session's order, never empty. Throws a HostError.
  virtual std::vector<Monitor> Monitors() = 0;
  // The whole desktop as it is now (before our windows cover it), its
  // monitors where Monitors() places them. Nothing when it cannot be had
  // (`why` then says why, in words that can begin a line), or `stop`,
  // asked between bands of rows, said true.
  virtual std::optional<Canvas> CaptureDesktop(std::string* why, const std::function<bool()>& stop) = 0;
  // The screen saver service's own link to the session. `onGone` runs (and
  // must end the program) when the session's server goes away. Throws a
  // HostError (status 1) in one line when the session cannot serve a saver.
  virtual std::unique_ptr<SaverSession> OpenSaverSession(std::function<void()> onGone) = 0;
};

}  // namespace umbra
