/*
 * Keeps the connection to the compositor. The constructor connects and makes three roundtrips,
 * during which the registry's events bind the globals and the output listeners fill in each
 * WaylandOutput. Afterwards events are dispatched inside Pump or Roundtrip, so outputs come, go
 * and change there, and both turn a broken connection into a CompositorFailure through Fail. What
 * happens to the outputs is also noted in fOutputsChanged, which TakeOutputsChanged reads and
 * clears.
 */
#include "live/wayland/WaylandClient.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "live/NoDisplay.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "live/wayland/LayerShellProtocol.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace umbra {

namespace {

// The listeners' data is the WaylandOutput itself. Its address holds while fOutputs grows, because
// the vector owns it through a unique_ptr.
WaylandOutput& of(void* data) { return *static_cast<WaylandOutput*>(data); }

void output_geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                     int32_t) {
  WaylandOutput& o = of(data);
  // Once there is an xdg-output, its logical position counts, and this event must not overwrite
  // it, whichever of the two comes last.
  if (!o.xdgOutput) o.x = x, o.y = y;
}
void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh) {
  // A compositor may announce modes that are not in use.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  WaylandOutput& o = of(data);
  o.refreshMilliHz = refresh;
  // The mode is in hardware pixels: 3840x2160 at scale 2 is 1920x1080 in xdg-output's logical
  // size. The rate above is taken either way, as xdg-output gives none.
  if (!o.xdgOutput) o.width = width, o.height = height;
}
// wl_output's "done" closes every description, xdg-output's too (from
// its version 3 on, which ends its own "done").
void output_done(void* data, wl_output*) {
  WaylandOutput& o = of(data);
  o.described = true;
  // Points to the client's fOutputsChanged, so a later description of a known output is noted as
  // well.
  if (o.changed) *o.changed = true;
}
void output_scale(void*, wl_output*, int32_t) {}
void output_name(void* data, wl_output*, const char* name) {
  WaylandOutput& o = of(data);
  // Only fills a gap, while xdg_name overwrites: where both give a name, xdg-output's stays.
  if (o.name.empty()) o.name = name;
}
void output_description(void*, wl_output*, const char*) {}

void xdg_position(void* data, zxdg_output_v1*, int32_t x, int32_t y) { of(data).x = x, of(data).y = y; }
void xdg_size(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  of(data).width = width, of(data).height = height;
}
// Before its version 3, xdg-output closed its own description.
void xdg_done(void* data, zxdg_output_v1* xdg) {
  // output_done does not look at its wl_output, so null will do.
  if (zxdg_output_v1_get_version(xdg) < 3) output_done(data, nullptr);
}
void xdg_name(void* data, zxdg_output_v1*, const char* name) { of(data).name = name; }
void xdg_description(void*, zxdg_output_v1*, const char*) {}

const wl_output_listener kOutputListener = {output_geometry, output_mode,  output_done,
                                            output_scale,    output_name, output_description};
const zxdg_output_v1_listener kXdgOutputListener = {xdg_position, xdg_size, xdg_done, xdg_name, xdg_description};

// Binds at the lower of two versions. Asking for more than is offered is a protocol error, and
// more than `wanted` could bring events the listeners here have no entry for. Offered 9 and wanted
// 5 binds 5; offered 3 and wanted 4 binds 3.
template <typename T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

const wl_registry_listener WaylandClient::kRegistryListener = {WaylandClient::GlobalThunk,
                                                               WaylandClient::GlobalRemoveThunk};

void WaylandClient::SeatCapabilitiesThunk(void* data, wl_seat*, uint32_t capabilities) {
  auto* client = static_cast<WaylandClient*>(data);
  // Stored before the callback, so a handler that asks SeatCapabilities() gets the new value. What
  // is announced during the constructor's roundtrips comes before anyone can set onSeat and is
  // found only here.
  client->fSeatCapabilities = capabilities;
  if (client->onSeat) client->onSeat(capabilities);
}

void WaylandClient::GlobalThunk(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                uint32_t version) {
  static_cast<WaylandClient*>(data)->Global(registry, name, interface, version);
}

void WaylandClient::GlobalRemoveThunk(void* data, wl_registry*, uint32_t name) {
  static_cast<WaylandClient*>(data)->GlobalRemove(name);
}

WaylandClient::WaylandClient() {
  // libwayland's own words on a failure ("wl_output@7: error 3: ...") would
  // come before ours, which say the same in the program's one line.
  wl_log_set_handler_client([](const char*, va_list) {});
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  if (socket == nullptr || *socket == '\0') throw failure(no_display_message("$WAYLAND_DISPLAY is not set"));
  fDisplay = wl_display_connect(nullptr);
  if (fDisplay == nullptr) {
    // Saved at once, since building the message may change errno.
    const int why = errno;
    const std::string message =
        no_display_message(std::string("cannot connect to Wayland compositor ") + socket + ": " + std::strerror(why));
    // No socket, or nobody behind it: the compositor is not there. To a
    // full-screen run's module that is its compositor gone since the run
    // started it, which the run says once.
    if (why == ENOENT || why == ECONNREFUSED) throw DisplayLost(message, true);
    throw failure(message);
  }
  fRegistry = wl_display_get_registry(fDisplay);
  wl_registry_add_listener(fRegistry, &kRegistryListener, this);
  try {
    // The globals, then xdg-output's word on the outputs they name, then that.
    for (int i = 0; i < 3; ++i) Roundtrip();
  } catch (...) {
    // The destructor does not run for a constructor that throws, so what was bound so far is let
    // go here.
    Close();
    throw;
  }
  // The first descriptions do not count as a change; callers find them in Outputs().
  fOutputsChanged = false;
}

WaylandClient::~WaylandClient() { Close(); }

// Serves the destructor and a constructor that failed, and does nothing without a display. Every
// proxy has to go before the disconnect, which frees the display they belong to, and each
// xdg-output goes before its wl_output. The flush sends the requests still queued, as the
// disconnect does not.
void WaylandClient::Close() {
  if (!fDisplay) return;
  for (auto& o : fOutputs) {
    if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
    if (o->output) wl_output_release(o->output);
  }
  fOutputs.clear();
  if (fXdgOutputs) zxdg_output_manager_v1_destroy(fXdgOutputs);
  if (fLayerShell) zwlr_layer_shell_v1_destroy(fLayerShell);
  if (fScreencopy) zwlr_screencopy_manager_v1_destroy(fScreencopy);
  if (fOutputPower) zwlr_output_power_manager_v1_destroy(fOutputPower);
  if (fIdleNotifier) ext_idle_notifier_v1_destroy(fIdleNotifier);
  if (fKdeIdle) org_kde_kwin_idle_destroy(fKdeIdle);
  if (fViewporter) wp_viewporter_destroy(fViewporter);
  if (fSeat) wl_seat_release(fSeat);
  if (fShm) wl_shm_destroy(fShm);
  if (fCompositor) wl_compositor_destroy(fCompositor);
  if (fRegistry) wl_registry_destroy(fRegistry);
  wl_display_flush(fDisplay);
  wl_display_disconnect(fDisplay);
  fDisplay = nullptr;
}

void WaylandClient::Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  const std::string_view i = interface;
  if (i == wl_compositor_interface.name) {
    fCompositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (i == wl_shm_interface.name) {
    fShm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (i == wl_seat_interface.name && !fSeat) {
    // The first seat announced is the one used; others are left unbound. Version 5 is the one that
    // brings the release request Close makes.
    fSeat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    static const wl_seat_listener seatListener = {SeatCapabilitiesThunk, [](void*, wl_seat*, const char*) {}};
    wl_seat_add_listener(fSeat, &seatListener, this);
  } else if (i == wl_output_interface.name) {
    AddOutput(name, version);
  } else if (i == zxdg_output_manager_v1_interface.name) {
    fXdgOutputs = bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
    for (auto& o : fOutputs) Describe(*o);
  } else if (i == zwlr_layer_shell_v1_interface.name) {
    fLayerShell = bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (i == zwlr_screencopy_manager_v1_interface.name) {
    fScreencopy = bind<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
  } else if (i == zwlr_output_power_manager_v1_interface.name) {
    fOutputPower =
        bind<zwlr_output_power_manager_v1>(registry, name, &zwlr_output_power_manager_v1_interface, version, 1);
  } else if (i == ext_idle_notifier_v1_interface.name) {
    fIdleNotifier = bind<ext_idle_notifier_v1>(registry, name, &ext_idle_notifier_v1_interface, version, 1);
  } else if (i == org_kde_kwin_idle_interface.name) {
    fKdeIdle = bind<org_kde_kwin_idle>(registry, name, &org_kde_kwin_idle_interface, version, 1);
  } else if (i == wp_viewporter_interface.name) {
    fViewporter = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  }
}

void WaylandClient::AddOutput(uint32_t global, uint32_t version) {
  auto o = std::make_unique<WaylandOutput>();
  o->global = global;
  o->changed = &fOutputsChanged;
  // Version 3 for release; 4 adds the output's name.
  o->output = bind<wl_output>(fRegistry, global, &wl_output_interface, version, 4);
  wl_output_add_listener(o->output, &kOutputListener, o.get());
  Describe(*o);
  fOutputs.push_back(std::move(o));
  // Set before the output has been described. FindOutput and Monitors pass it over until its
  // "done", which sets the flag again, so a caller that looked too early is told once more.
  fOutputsChanged = true;
}

// Globals may come in either order, so this is called for a new output and, when the manager
// arrives, for the outputs already there. Whichever comes second does the work, and the check
// keeps an output from getting two.
void WaylandClient::Describe(WaylandOutput& o) {
  if (!fXdgOutputs || o.xdgOutput) return;
  o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(fXdgOutputs, o.output);
  zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

// `name` is the registry's number and may belong to any global. One that is not an output matches
// nothing here, and its proxy stays bound.
void WaylandClient::GlobalRemove(uint32_t name) {
  for (auto it = fOutputs.begin(); it != fOutputs.end(); ++it) {
    if ((*it)->global != name) continue;
    if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
    wl_output_release((*it)->output);
    // This frees the WaylandOutput, so pointers had from FindOutput end here. The loop must not go
    // on with the erased iterator, hence the return.
    fOutputs.erase(it);
    fOutputsChanged = true;
    return;
  }
}

// The client keeps ownership. The pointer lasts until the output is removed, which can happen in
// any Pump or Roundtrip, so look it up again after those.
const WaylandOutput* WaylandClient::FindOutput(const std::string& name) const {
  for (const auto& o : fOutputs)
    if (o->described && o->name == name) return o.get();
  return nullptr;
}

std::vector<Monitor> WaylandClient::Monitors() const {
  std::vector<Monitor> monitors;
  for (const auto& o : fOutputs) {
    if (!o->described) continue;
    Monitor m;
    // Without a name, the registry's number makes one: global 42 becomes "WL-42".
    m.name = o->name.empty() ? "WL-" + std::to_string(o->global) : o->name;
    m.x = o->x;
    m.y = o->y;
    m.width = o->width;
    m.height = o->height;
    // A mode without a rate (some virtual outputs) counts as 60 Hz.
    if (o->refreshMilliHz > 0) m.refresh = o->refreshMilliHz / 1000.0;
    // True for the first described output, even when one not yet described stands before it in the
    // list.
    m.primary = monitors.empty();
    monitors.push_back(std::move(m));
  }
  return monitors;
}

bool WaylandClient::TakeOutputsChanged() { return std::exchange(fOutputsChanged, false); }

// EPROTO is how libwayland marks a protocol error, the one case with an interface and code to
// read. Any other error on the connection counts as the compositor being gone. The interface can
// be null, when the object is not known.
CompositorFailure WaylandClient::FailureOf(wl_display* display) {
  if (wl_display_get_error(display) == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return CompositorFailure(std::string("the Wayland compositor reported a protocol error on ") +
                                 (interface ? interface->name : "an unknown interface") + " (code " +
                                 std::to_string(code) + ")",
                             false);
  }
  return CompositorFailure("the Wayland compositor went away", true);
}

void WaylandClient::Fail() { throw FailureOf(fDisplay); }

// Blocks until the compositor has answered all requests sent so far, dispatching events meanwhile.
// It has no time limit; Pump is the one for a bounded wait.
void WaylandClient::Roundtrip() {
  if (wl_display_roundtrip(fDisplay) < 0) Fail();
}

bool WaylandClient::Flush() {
  while (wl_display_flush(fDisplay) < 0) {
    if (errno == EAGAIN) return true;  // the rest goes with the next flush
    // A signal that interrupted the call only means trying again.
    if (errno != EINTR) return false;
  }
  return true;
}

void WaylandClient::Pump(bigtime_t wait, std::span<const int> alsoWake) {
  // The usual read: prepare, flush, poll, read, dispatch; events already
  // queued are dispatched first, without a wait.
  while (wl_display_prepare_read(fDisplay) != 0)
    if (wl_display_dispatch_pending(fDisplay) < 0) Fail();
  // Once the read is prepared, each way on must either read or cancel it, or libwayland would go
  // on counting this thread as a reader.
  if (!Flush()) {
    wl_display_cancel_read(fDisplay);
    Fail();
  }
  // The display's descriptor has to be first, as fds[0] is tested below. The others only end the
  // wait: nothing is read from them here, so one of `alsoWake` stays readable, and ends the next
  // wait at once, until its owner reads it.
  std::vector<pollfd> fds;
  fds.push_back({wl_display_get_fd(fDisplay), POLLIN, 0});
  if (TerminationSignals::WakeFd() >= 0) fds.push_back({TerminationSignals::WakeFd(), POLLIN, 0});
  for (int fd : alsoWake)
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  // A negative wait counts as 0, a look without waiting. 1500000 µs becomes 1 s and 500000000 ns.
  const timespec ts{static_cast<time_t>(std::max<bigtime_t>(wait, 0) / 1000000),
                    static_cast<long>(std::max<bigtime_t>(wait, 0) % 1000000) * 1000};
  // When a signal interrupts the wait, n is -1 and the read is cancelled like after a timeout.
  // Pump may thus return before `wait` is over, and a caller with a deadline must keep its own
  // clock.
  const int n = ::ppoll(fds.data(), fds.size(), &ts, nullptr);
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    // A hangup or error is read as well, since it is the read that brings out the connection's
    // failure.
    if (wl_display_read_events(fDisplay) < 0) Fail();
  } else {
    wl_display_cancel_read(fDisplay);
  }
  // Reading only queues the events. The listeners run here, so onSeat may be called and outputs
  // may come or go before Pump returns.
  if (wl_display_dispatch_pending(fDisplay) < 0) Fail();
}

}  // namespace umbra
