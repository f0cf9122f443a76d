/*
 * Hands out the Wayland kinds of window, cover, desk and session, and puts a failed desktop
 * capture into words. Monitors and CaptureDesktop share one connection, made by Client() on first
 * use. Opening the backend makes a connection of its own first, only to see that a compositor
 * answers.
 */
#include "live/wayland/WaylandBackend.h"

#include <cstdlib>
#include <utility>

#include "base/HostError.h"
#include "live/sdl/LiveWindow.h"
#include "live/wayland/LayerCover.h"
#include "live/wayland/OutputCapture.h"
#include "live/wayland/WaylandClient.h"
#include "live/wayland/WaylandDesk.h"
#include "live/wayland/WaylandSession.h"
#include "live/wayland/WaylandWindow.h"

namespace umbra {

namespace {

class WaylandBackend final : public LiveBackend {
 public:
  const char* Name() const override { return "wayland"; }

  std::unique_ptr<LiveDisplay> OpenWindow(const WindowOptions& options) override {
    // SDL's Wayland driver, not X11's through XWayland (unless
    // $SDL_VIDEODRIVER says otherwise).
    LiveWindow::Options window;
    window.title = options.title;
    window.size = options.size;
    window.driver = "wayland";
    return std::make_unique<WaylandWindow>(window);
  }
  std::unique_ptr<LiveDisplay> OpenForeignWindow(unsigned long) override {
    throw failure("--window-id names an X11 window; a Wayland session has none to draw into");
  }
  std::unique_ptr<MonitorDesk> OpenDesk() override { return std::make_unique<WaylandDesk>(); }
  // `inRun` becomes the cover's stayWhenClosed: within a run, a surface the compositor closes
  // leaves the process waiting to be stopped.
  std::unique_ptr<LiveDisplay> OpenOutputCover(const std::string& monitor, bool inRun) override {
    return std::make_unique<LayerCover>(monitor, inRun);
  }
  std::vector<Monitor> Monitors() override { return Client().Monitors(); }
  std::optional<Canvas> CaptureDesktop(std::string* why, const std::function<bool()>& stop) override {
    WaylandClient& client = Client();
    std::optional<Canvas> desktop = capture_outputs(client, stop);
    // `why` may be null, and is written only when there is no picture.
    if (!desktop && why) {
      *why = client.screencopy() ? "the Wayland compositor copied no output"
                                 : "the Wayland compositor offers no screencopy (zwlr_screencopy_manager_v1) to take "
                                   "the desktop with";
    }
    return desktop;
  }
  std::unique_ptr<SaverSession> OpenSaverSession(std::function<void()> onGone) override {
    return std::make_unique<WaylandSession>(std::move(onGone));
  }

 private:
  // Made when first asked for: a module's process covering its output
  // has a connection of its own in its cover.
  WaylandClient& Client() {
    if (!fClient) fClient = std::make_unique<WaylandClient>();
    return *fClient;
  }

  std::unique_ptr<WaylandClient> fClient;
};

}  // namespace

// Looks at the environment alone, an empty variable counting as unset. Whether a compositor
// listens there shows when a client connects.
std::string probe_wayland() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name == nullptr || *name == '\0' ? "$WAYLAND_DISPLAY is not set" : "";
}

std::unique_ptr<LiveBackend> open_wayland_backend() {
  // Made for what its constructor throws. It disconnects on return, and the backend connects anew
  // when Client() is first called.
  WaylandClient client;
  return std::make_unique<WaylandBackend>();
}

}  // namespace umbra
