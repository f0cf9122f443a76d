/*
 * Follows the session's idleness, blackens the outputs and switches their power. Compositor events
 * reach the static functions of Listeners while the connection is pumped, dispatched or taken
 * through a roundtrip; they note idleness and input in fIdle and fHeard, which IdleMillis and
 * TakeEvents read afterwards. Cover and Power objects are themselves the listeners' data, so each
 * must keep its address for as long as its protocol object lives. A CompositorFailure caught in
 * Pump or Roundtrip leads to Gone, which ends the program.
 */
#include "live/wayland/WaylandSession.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>

#include "base/HostError.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "live/LiveClock.h"
#include "live/wayland/LayerShellProtocol.h"
#include "live/wayland/ShmBuffer.h"
#include "live/wayland/WaylandDesk.h"
#include "viewporter-client-protocol.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"

namespace umbra {

// One output's black: a single black pixel stretched over the output where
// the compositor scales (viewporter), else a buffer of the output's size.
struct WaylandSession::Cover {
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wp_viewport* viewport = nullptr;
  std::unique_ptr<ShmBuffer> black;
  // Configure is handed only the Cover, so what it needs of the client is copied here.
  wl_shm* shm = nullptr;
  bool viewporter = false;

  // The viewport and the layer role go before the surface they belong to. The black buffer is a
  // member, freed after this body, when the surface no longer exists.
  ~Cover() {
    if (viewport) wp_viewport_destroy(viewport);
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (surface) wl_surface_destroy(surface);
  }
};

// One output's power control, and what the compositor last said of it.
struct WaylandSession::Power {
  wl_output* output = nullptr;
  zwlr_output_power_v1* control = nullptr;
  bool off = false;

  ~Power() {
    if (control) zwlr_output_power_v1_destroy(control);
  }
};

struct WaylandSession::Listeners {
  static WaylandSession& Of(void* data) { return *static_cast<WaylandSession*>(data); }
  // A repeated notice is dropped, so fIdleSince keeps the time of the first one and IdleMillis
  // does not jump back.
  static void Idled(WaylandSession& s) {
    if (s.fIdle) return;
    s.fIdle = true;
    s.fIdleSince = LiveClock::Now();
    s.fHeard.idle = true;
  }
  // Leaves fHeard.idle alone: if the session went idle and came back between two takes, both flags
  // are reported together.
  static void Resumed(WaylandSession& s) {
    s.fIdle = false;
    s.fHeard.input = true;
  }
  static void ExtIdled(void* data, ext_idle_notification_v1*) { Idled(Of(data)); }
  static void ExtResumed(void* data, ext_idle_notification_v1*) { Resumed(Of(data)); }
  static void KdeIdle(void* data, org_kde_kwin_idle_timeout*) { Idled(Of(data)); }
  static void KdeResumed(void* data, org_kde_kwin_idle_timeout*) { Resumed(Of(data)); }

  // Answers the compositor's size with a black picture. A layer surface may take a buffer only
  // after its first configure is acknowledged, so the buffer is made here and not in MakeCovers.
  // For 1920 x 1080, the viewporter path stretches a 1 x 1 buffer to that size; the other path
  // allocates 1920 x 1080 pixels and replaces them only when the size changes.
  static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    Cover& c = *static_cast<Cover*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // A configure may carry 0, which leaves the size to the client; neither a buffer nor a
    // viewport destination can be 0 wide or high.
    const int32 w = std::max<int32>(1, static_cast<int32>(width)), h = std::max<int32>(1, static_cast<int32>(height));
    if (c.viewporter) {
      if (!c.black) c.black = std::make_unique<ShmBuffer>(c.shm, 1, 1);
      wp_viewport_set_destination(c.viewport, w, h);
    } else if (!c.black || c.black->width() != w || c.black->height() != h) {
      c.black = std::make_unique<ShmBuffer>(c.shm, w, h);
    }
    std::fill_n(c.black->row(0), static_cast<size_t>(c.black->width()) * c.black->height(), 0xff000000u);
    // Attach, damage and the viewport's destination are pending state; the commit applies them
    // together.
    wl_surface_attach(c.surface, c.black->buffer(), 0, 0);
    wl_surface_damage_buffer(c.surface, 0, 0, c.black->width(), c.black->height());
    wl_surface_commit(c.surface);
  }
  static void Closed(void*, zwlr_layer_surface_v1*) {}

  static void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
    // No cursor over the black.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  }
  // The empty handlers have to exist: libwayland aborts when an event arrives for a null listener
  // entry.
  static void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
  static void Motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
  static void Button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, uint32_t) {}
  static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
  static void AxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

  static void PowerMode(void* data, zwlr_output_power_v1*, uint32_t mode) {
    static_cast<Power*>(data)->off = mode == ZWLR_OUTPUT_POWER_V1_MODE_OFF;
  }
  static void PowerFailed(void* data, zwlr_output_power_v1*) { static_cast<Power*>(data)->off = false; }

  // The entries of each table stand in the order of the protocol's events, since they are filled
  // by position.
  static constexpr ext_idle_notification_v1_listener kExt = {ExtIdled, ExtResumed};
  static constexpr org_kde_kwin_idle_timeout_listener kKde = {KdeIdle, KdeResumed};
  static constexpr zwlr_layer_surface_v1_listener kLayer = {Configure, Closed};
  static constexpr wl_pointer_listener kPointer = {PointerEnter, PointerLeave, Motion,       Button,      Axis,
                                                   Frame,        AxisSource,   AxisStop,     AxisDiscrete, AxisValue120};
  static constexpr zwlr_output_power_v1_listener kPower = {PowerMode, PowerFailed};
};

WaylandSession::WaylandSession(std::function<void()> onGone) : fOnGone(std::move(onGone)) {
  if (!fClient.layerShell()) throw failure(no_layer_shell_message("the screen saver"));
  if (!fClient.seat() || (!fClient.idleNotifier() && !fClient.kdeIdle()))
    throw failure(
        "the Wayland compositor tells nothing of the session's idleness (it offers neither ext_idle_notifier_v1 nor "
        "org_kde_kwin_idle)");
  // Follows the seat as a pointer comes and goes. The checks on fPointer make a repeated call with
  // the same capabilities harmless.
  auto seat = [this](uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !fPointer) {
      fPointer = wl_seat_get_pointer(fClient.seat());
      wl_pointer_add_listener(fPointer, &Listeners::kPointer, this);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && fPointer) {
      wl_pointer_release(fPointer);
      fPointer = nullptr;
    }
  };
  // Called once by hand for the capabilities the client knows already; onSeat serves the later
  // changes.
  seat(fClient.SeatCapabilities());
  fClient.onSeat = seat;
  Watch();
  fClient.Flush();
}

WaylandSession::~WaylandSession() {
  // The callback holds `this`, and SetPower below makes a roundtrip that can still dispatch
  // events, so it is cleared first.
  fClient.onSeat = nullptr;
  HideCover();
  if (fMonitorsOff) SetPower(true);
  Unwatch();
  if (fPointer) wl_pointer_release(fPointer);
  fClient.Flush();
}

const char* WaylandSession::IdleProtocol() const {
  return fClient.idleNotifier() ? "ext-idle-notify-v1" : "org_kde_kwin_idle";
}

int WaylandSession::fd() const { return wl_display_get_fd(fClient.display()); }

void WaylandSession::Watch() {
  // The protocols take 32-bit milliseconds: the default 600000 passes unchanged, anything above
  // 4294967295 is cut to that.
  const uint32_t ms = static_cast<uint32_t>(std::clamp<int64_t>(fTimeout, 1, UINT32_MAX));
  if (fClient.idleNotifier()) {
    fNotice = ext_idle_notifier_v1_get_idle_notification(fClient.idleNotifier(), ms, fClient.seat());
    ext_idle_notification_v1_add_listener(fNotice, &Listeners::kExt, this);
  } else {
    fKdeNotice = org_kde_kwin_idle_get_idle_timeout(fClient.kdeIdle(), fClient.seat(), ms);
    org_kde_kwin_idle_timeout_add_listener(fKdeNotice, &Listeners::kKde, this);
  }
}

// Nulls both pointers, so that Watch can set either one afresh and a second call does nothing.
void WaylandSession::Unwatch() {
  if (fNotice) ext_idle_notification_v1_destroy(fNotice);
  if (fKdeNotice) org_kde_kwin_idle_timeout_release(fKdeNotice);
  fNotice = nullptr;
  fKdeNotice = nullptr;
}

void WaylandSession::SetIdleTimeout(int64_t ms) {
  ms = std::max<int64_t>(ms, 1);
  if (ms == fTimeout) return;
  fTimeout = ms;
  // A notice is for one timeout: a new one starts counting afresh, from
  // the compositor's own record of the last input.
  Unwatch();
  // Without this reset, Idled would take the new notice's first word for a repeat and drop it.
  fIdle = false;
  Watch();
  fClient.Flush();
}

int64_t WaylandSession::IdleMillis() {
  Pump(0);
  if (!fIdle) return 0;
  // The clock counts microseconds: with a timeout of 600000 and 5000000 since the notice, the
  // answer is 605000.
  return fTimeout + (LiveClock::Now() - fIdleSince) / 1000;
}

void WaylandSession::Pump(bigtime_t wait) {
  try {
    fClient.Pump(wait);
  } catch (const CompositorFailure&) {
    Gone();
  }
}

void WaylandSession::Gone() {
  // Called from the saver's main loop, through C: nothing may be thrown
  // across it, and the session is over.
  if (fOnGone) fOnGone();
  std::exit(1);
}

void WaylandSession::Roundtrip() {
  try {
    fClient.Roundtrip();
  } catch (const CompositorFailure&) {
    Gone();
  }
}

// Dispatches what was already read off the socket, without waiting. An error is left to Pump,
// where a CompositorFailure leads to Gone.
bool WaylandSession::Queued() {
  if (wl_display_dispatch_pending(fClient.display()) < 0) Pump(0);
  return fHeard.input || fHeard.idle;
}

SaverSession::Events WaylandSession::TakeEvents() {
  Pump(0);
  const Events events = fHeard;
  fHeard = Events{};
  return events;
}

// Does nothing while covers exist, even lowered ones: to bring them back to the overlay layer,
// HideCover must come first.
void WaylandSession::ShowCover() {
  if (!fCovers.empty()) return;
  MakeCovers(false);
}

void WaylandSession::LowerCover() {
  if (fCovers.empty() || fLowered) return;
  // The new one first: no desktop shows in between.
  std::vector<std::unique_ptr<Cover>> above = std::move(fCovers);
  fCovers.clear();
  MakeCovers(true);
  above.clear();
  fClient.Flush();
}

// Appends to fCovers, so both callers make sure that it is empty. Outputs not yet described get no
// cover.
void WaylandSession::MakeCovers(bool lowered) {
  fLowered = lowered;
  for (const auto& o : fClient.Outputs()) {
    if (!o->described) continue;
    auto c = std::make_unique<Cover>();
    c->shm = fClient.shm();
    c->surface = wl_compositor_create_surface(fClient.compositor());
    if (fClient.viewporter()) {
      c->viewporter = true;
      c->viewport = wp_viewporter_get_viewport(fClient.viewporter(), c->surface);
    }
    c->layer = zwlr_layer_shell_v1_get_layer_surface(fClient.layerShell(), c->surface, o->output,
                                                     lowered ? ZWLR_LAYER_SHELL_V1_LAYER_TOP : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                     "umbra-black");
    // The listener keeps the Cover's address, which stays the same when the unique_ptr moves into
    // fCovers.
    zwlr_layer_surface_v1_add_listener(c->layer, &Listeners::kLayer, c.get());
    zwlr_layer_surface_v1_set_anchor(c->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // With -1 the cover ignores the space that panels reserve and reaches the output's edges.
    zwlr_layer_surface_v1_set_exclusive_zone(c->layer, -1);
    // Lowered, the keyboard is the locker's.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        c->layer, lowered ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                          : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // This first commit carries no buffer: it asks for the configure that Configure answers.
    wl_surface_commit(c->surface);
    fCovers.push_back(std::move(c));
  }
  // Black at once: the configure, and the picture in answer.
  Roundtrip();
  // The commits made in Configure during the roundtrip may still sit in the send buffer.
  fClient.Flush();
}

void WaylandSession::HideCover() {
  fCovers.clear();
  fClient.Flush();
}

void WaylandSession::SetPower(bool on) {
  if (!fClient.outputPower()) return;
  // Each output's control is kept while the outputs are off: its mode
  // events say what the compositor made of the request.
  for (const auto& o : fClient.Outputs()) {
    auto it = std::find_if(fPower.begin(), fPower.end(), [&](const auto& p) { return p->output == o->output; });
    if (it == fPower.end()) {
      auto p = std::make_unique<Power>();
      p->output = o->output;
      p->control = zwlr_output_power_manager_v1_get_output_power(fClient.outputPower(), o->output);
      zwlr_output_power_v1_add_listener(p->control, &Listeners::kPower, p.get());
      fPower.push_back(std::move(p));
      // push_back may have moved the vector's storage, so the iterator is taken anew.
      it = fPower.end() - 1;
    }
    zwlr_output_power_v1_set_mode((*it)->control, on ? ZWLR_OUTPUT_POWER_V1_MODE_ON : ZWLR_OUTPUT_POWER_V1_MODE_OFF);
  }
  Roundtrip();
  // Dropping the controls also makes OutputsOff false, through its check for an empty list.
  if (on) fPower.clear();
}

bool WaylandSession::OutputsOff() const {
  // all_of is true for an empty list, hence the first test; of two outputs with one still on, the
  // answer is false.
  return !fPower.empty() && std::all_of(fPower.begin(), fPower.end(), [](const auto& p) { return p->off; });
}

void WaylandSession::MonitorsOff() {
  if (fMonitorsOff || !fClient.outputPower()) return;
  SetPower(false);
  // Records the request, not its outcome, which OutputsOff tells. MonitorsOn and the destructor
  // switch the power back by this flag.
  fMonitorsOff = true;
}

void WaylandSession::MonitorsOn() {
  if (!fMonitorsOff) return;
  SetPower(true);
  fMonitorsOff = false;
}

}  // namespace umbra
