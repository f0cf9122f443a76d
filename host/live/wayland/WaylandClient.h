// A connection to the Wayland compositor: the globals Umbra uses, bound as
// the compositor offers them, its outputs as they come and go, and the one
// place where a compositor that went away or a protocol error becomes a
// one-line failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "SupportDefs.h"
#include "base/HostError.h"
#include "live/DisplayLost.h"
#include "live/Monitor.h"

struct wl_display;
struct wl_registry;
struct wl_registry_listener;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_output_power_manager_v1;
struct ext_idle_notifier_v1;
struct org_kde_kwin_idle;
struct wp_viewporter;

namespace umbra {

// One wl_output, as the compositor described it last.
struct WaylandOutput {
  uint32_t global = 0;            // its name in the registry
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::string name;               // "HEADLESS-1", "DP-1"; from xdg-output or wl_output
  int32 x = 0, y = 0;             // on the desktop, in the compositor's logical pixels
  int32 width = 0, height = 0;    // likewise; the mode's size until xdg-output says
  int32 refreshMilliHz = 0;       // the current mode's
  bool described = false;         // its first "done" has come
  bool* changed = nullptr;        // set when it is described anew
};

// The compositor went away (`gone`) or failed us (a protocol error, which
// ends this connection only); status 1. A full-screen run's module
// processes leave quietly when it went, as the run says it, and say a
// protocol error themselves.
class CompositorFailure : public DisplayLost {
 public:
  CompositorFailure(const std::string& message, bool gone) : DisplayLost(message, gone) {}
};

class WaylandClient {
 public:
  // Connects to $WAYLAND_DISPLAY and waits until every output present has
  // been described. Throws a HostError (status 1) in one line when there
  // is no compositor to connect to or it fails us meanwhile.
  WaylandClient();
  ~WaylandClient();
  WaylandClient(const WaylandClient&) = delete;
  WaylandClient& operator=(const WaylandClient&) = delete;

  wl_display* display() const { return fDisplay; }
  wl_compositor* compositor() const { return fCompositor; }
  wl_shm* shm() const { return fShm; }
  wl_seat* seat() const { return fSeat; }
  // The seat's capabilities (WL_SEAT_CAPABILITY_*) as last announced; they
  // change as input devices come and go (a virtual keyboard, a mouse
  // plugged in). `onSeat` hears each announcement.
  uint32_t SeatCapabilities() const { return fSeatCapabilities; }
  std::function<void(uint32_t capabilities)> onSeat;
  wp_viewporter* viewporter() const { return fViewporter; }
  // Null where the compositor does not offer them.
  zwlr_layer_shell_v1* layerShell() const { return fLayerShell; }
  zwlr_screencopy_manager_v1* screencopy() const { return fScreencopy; }
  zwlr_output_power_manager_v1* outputPower() const { return fOutputPower; }
  ext_idle_notifier_v1* idleNotifier() const { return fIdleNotifier; }
  org_kde_kwin_idle* kdeIdle() const { return fKdeIdle; }

  // The outputs described so far, in the order the compositor announced them.
  const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const { return fOutputs; }
  const WaylandOutput* FindOutput(const std::string& name) const;
  // The described outputs as a full-screen run covers them; the first is
  // the primary one (Wayland has no such notion).
  std::vector<Monitor> Monitors() const;
  // True once since the last call when an output came, went or changed.
  bool TakeOutputsChanged();

  // Throws the CompositorFailure of a compositor that went away or reported
  // a protocol error, in one line naming the interface.
  void Roundtrip();
  // Sends what is queued, then waits up to `wait` µs for the compositor's
  // events, a termination signal or one of `alsoWake` to be readable, and
  // dispatches the events that came. Throws as Roundtrip.
  void Pump(bigtime_t wait, std::span<const int> alsoWake = {});
  // Sends what is queued without waiting; false if the connection failed
  // (the next Pump says how).
  bool Flush();

  // What a connection that failed (this one, or another's: SDL's) tells:
  // "the Wayland compositor went away", or the protocol error named.
  static CompositorFailure FailureOf(wl_display* display);

 private:
  static void GlobalThunk(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void GlobalRemoveThunk(void* data, wl_registry* registry, uint32_t name);
  static const wl_registry_listener kRegistryListener;
  static void SeatCapabilitiesThunk(void* data, wl_seat* seat, uint32_t capabilities);
  void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void GlobalRemove(uint32_t name);
  void AddOutput(uint32_t global, uint32_t version);
  void Describe(WaylandOutput& output);
  [[noreturn]] void Fail();
  void Close();

  wl_display* fDisplay = nullptr;
  wl_registry* fRegistry = nullptr;
  wl_compositor* fCompositor = nullptr;
  wl_shm* fShm = nullptr;
  wl_seat* fSeat = nullptr;
  wp_viewporter* fViewporter = nullptr;
  zxdg_output_manager_v1* fXdgOutputs = nullptr;
  zwlr_layer_shell_v1* fLayerShell = nullptr;
  zwlr_screencopy_manager_v1* fScreencopy = nullptr;
  zwlr_output_power_manager_v1* fOutputPower = nullptr;
  ext_idle_notifier_v1* fIdleNotifier = nullptr;
  org_kde_kwin_idle* fKdeIdle = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> fOutputs;
  bool fOutputsChanged = false;
  uint32_t fSeatCapabilities = 0;
};

}  // namespace umbra
