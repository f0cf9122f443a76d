#include "live/wayland/LayerCover.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "live/PictureFit.h"
#include "live/wayland/LayerShellProtocol.h"

namespace umbra {

namespace {

// The most of a picture's pixels packed between two looks at `stop`.
constexpr int64 kBandPixels = 1 << 18;
// The longest wait at a time for the compositor to let go of a buffer.
constexpr bigtime_t kReleaseWait = 100000;

}  // namespace

struct LayerCover::Listeners {
  static LayerCover& Of(void* data) { return *static_cast<LayerCover*>(data); }

  static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    LayerCover& c = Of(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    const ViewSize size{std::max<int32>(1, static_cast<int32>(width)), std::max<int32>(1, static_cast<int32>(height))};
    if (c.fConfigured && (size.width != c.fSize.width || size.height != c.fSize.height)) c.fHeard.resized = true;
    c.fSize = size;
    c.fConfigured = true;
    c.fHeard.redraw = true;
    c.fDamageWhole = true;
  }
  static void Closed(void* data, zwlr_layer_surface_v1*) {
    LayerCover& c = Of(data);
    c.fClosed = true;
    if (!c.fStayWhenClosed) c.fHeard.quit = true;
  }

  static void FrameDone(void* data, wl_callback* callback, uint32_t) {
    LayerCover& c = Of(data);
    wl_callback_destroy(callback);
    if (c.fFrame == callback) c.fFrame = nullptr;
    if (c.fWaiting) c.fHeard.redraw = true;
  }

  static void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { ::close(fd); }
  static void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
  static void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
  static void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Of(data).fHeard.key = true;
  }
  static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

  static void Moved(LayerCover& c, wl_fixed_t x, wl_fixed_t y) {
    c.fHavePointer = true;
    c.fPointerX = c.fOriginX + wl_fixed_to_int(x);
    c.fPointerY = c.fOriginY + wl_fixed_to_int(y);
    c.fHeard.pointer = true;
    c.fHeard.pointerX = c.fPointerX;
    c.fHeard.pointerY = c.fPointerY;
  }
  static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    // No cursor over the modules.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    Moved(Of(data), x, y);
  }
  static void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
  static void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { Moved(Of(data), x, y); }
  static void Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) Of(data).fHeard.key = true;
  }
  static void Axis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) { Of(data).fHeard.key = true; }
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, uint32_t) {}
  static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
  static void AxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

  static constexpr zwlr_layer_surface_v1_listener kLayer = {Configure, Closed};
  static constexpr wl_callback_listener kFrame = {FrameDone};
  static constexpr wl_keyboard_listener kKeyboard = {Keymap, KeyboardEnter, KeyboardLeave,
                                                     Key,    Modifiers,     RepeatInfo};
  static constexpr wl_pointer_listener kPointer = {PointerEnter, PointerLeave, Motion,    Button,      Axis,
                                                   Frame,        AxisSource,   AxisStop, AxisDiscrete, AxisValue120};
};

LayerCover::LayerCover(const std::string& output, bool stayWhenClosed)
    : fOutputName(output), fStayWhenClosed(stayWhenClosed) {
  if (!fClient.layerShell())
    throw failure("the Wayland compositor offers no layer-shell (zwlr_layer_shell_v1) to cover an output with");
  if (!fClient.compositor() || !fClient.shm())
    throw failure("the Wayland compositor offers no wl_compositor or wl_shm to show pictures with");
  const WaylandOutput* o = fClient.FindOutput(output);
  if (!o && stayWhenClosed) {
    // Gone before its surface was made: as if closed at once, the run
    // retires it with its output.
    fClosed = true;
    return;
  }
  if (!o) throw failure("no Wayland output named " + output);
  fOriginX = o->x;
  fOriginY = o->y;
  if (o->refreshMilliHz > 0) fRefresh = o->refreshMilliHz / 1000.0;
  fSurface = wl_compositor_create_surface(fClient.compositor());
  fLayer = zwlr_layer_shell_v1_get_layer_surface(fClient.layerShell(), fSurface, o->output,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "umbra");
  zwlr_layer_surface_v1_add_listener(fLayer, &Listeners::kLayer, this);
  zwlr_layer_surface_v1_set_anchor(fLayer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                               ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Over panels too, not beside them.
  zwlr_layer_surface_v1_set_exclusive_zone(fLayer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(fLayer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  zwlr_layer_surface_v1_set_size(fLayer, 0, 0);
  wl_surface_commit(fSurface);
  // The keyboard and the pointer as the seat has them, now and when a
  // device comes (a virtual keyboard, a mouse plugged in).
  auto seat = [this](uint32_t caps) {
    wl_seat* s = fClient.seat();
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !fKeyboard) {
      fKeyboard = wl_seat_get_keyboard(s);
      wl_keyboard_add_listener(fKeyboard, &Listeners::kKeyboard, this);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && fKeyboard) {
      wl_keyboard_release(fKeyboard);
      fKeyboard = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !fPointer) {
      fPointer = wl_seat_get_pointer(s);
      wl_pointer_add_listener(fPointer, &Listeners::kPointer, this);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && fPointer) {
      wl_pointer_release(fPointer);
      fPointer = nullptr;
    }
  };
  if (fClient.seat()) {
    seat(fClient.SeatCapabilities());
    fClient.onSeat = seat;
  }
  try {
    while (!fConfigured && !fClosed && !TerminationSignals::Requested()) fClient.Pump(1000000);
  } catch (...) {
    Close();
    throw;
  }
  fHeard = DisplayEvents{};
  fHeard.redraw = true;
}

LayerCover::~LayerCover() { Close(); }

void LayerCover::Close() {
  fClient.onSeat = nullptr;
  if (fFrame) wl_callback_destroy(fFrame);
  fFrame = nullptr;
  fBuffers.clear();
  fPair = {};
  if (fKeyboard) wl_keyboard_release(fKeyboard);
  if (fPointer) wl_pointer_release(fPointer);
  fKeyboard = nullptr;
  fPointer = nullptr;
  if (fLayer) zwlr_layer_surface_v1_destroy(fLayer);
  if (fSurface) wl_surface_destroy(fSurface);
  fLayer = nullptr;
  fSurface = nullptr;
  fClient.Flush();
}

bool LayerCover::PointerPosition(int32* x, int32* y) const {
  if (!fHavePointer) return false;
  *x = fPointerX;
  *y = fPointerY;
  return true;
}

void LayerCover::OweTo(ShmBuffer& b, const std::vector<PixelBox>& boxes) {
  if (b.whole) return;
  // The boxes are the surface's size's: a buffer of the size before (held
  // by the compositor as the output changed) cannot take them, and is
  // written whole if the size comes back before it goes.
  if (b.width() != fSize.width || b.height() != fSize.height || b.owed.size() + boxes.size() > kMaxOwed) {
    b.whole = true;
    b.owed.clear();
  } else {
    b.owed.insert(b.owed.end(), boxes.begin(), boxes.end());
  }
}

void LayerCover::Owe(const std::vector<PixelBox>& boxes) {
  for (auto& b : fBuffers) OweTo(*b, boxes);
  if (!fDamageWhole) {
    if (fDamage.size() + boxes.size() > kMaxOwed) fDamageWhole = true;
    else fDamage.insert(fDamage.end(), boxes.begin(), boxes.end());
  }
}

ShmBuffer* LayerCover::FreeBuffer() {
  // Buffers of another size go once the compositor has let go of them.
  std::erase_if(fBuffers, [&](const auto& b) {
    return !b->Busy() && (b->width() != fSize.width || b->height() != fSize.height);
  });
  for (auto& b : fBuffers)
    if (!b->Busy() && b->width() == fSize.width && b->height() == fSize.height) return b.get();
  if (fBuffers.size() >= kBuffers) return nullptr;
  fBuffers.push_back(std::make_unique<ShmBuffer>(fClient.shm(), fSize.width, fSize.height));
  return fBuffers.back().get();
}

pixel_t* LayerCover::SharedPixels(ViewSize size) {
  // An earlier call's go: the caller let go of them.
  fPair = {};
  fCurrent = 0;
  if (!fConfigured || fClosed || size.width != fSize.width || size.height != fSize.height) return nullptr;
  fPair[0] = std::make_unique<ShmBuffer>(fClient.shm(), size.width, size.height);
  fPair[1] = std::make_unique<ShmBuffer>(fClient.shm(), size.width, size.height);
  // The canvas starts in the first; the second lacks all of it.
  fPair[0]->whole = false;
  return reinterpret_cast<pixel_t*>(fPair[0]->row(0));
}

pixel_t* LayerCover::WritablePixels() {
  if (!fPair[0]) return nullptr;
  ShmBuffer& current = *fPair[fCurrent];
  if (!current.Busy()) return reinterpret_cast<pixel_t*>(current.row(0));
  ShmBuffer& other = *fPair[1 - fCurrent];
  // The compositor lets go of the one shown before as soon as it has the
  // new one; a run that is ending does not wait for it (the picture is
  // nobody's business any more).
  while (other.Busy() && !fClosed && !TerminationSignals::Requested()) fClient.Pump(kReleaseWait);
  if (other.Busy()) return reinterpret_cast<pixel_t*>(current.row(0));
  // What was drawn since the other was last the canvas's, and no more.
  const int32 w = current.width();
  if (other.whole) other.owed.assign(1, PixelBox{0, 0, w, current.height()});
  for (const PixelBox& b : other.owed)
    for (int32 y = b.top; y < b.top + b.height; ++y)
      std::memcpy(other.row(y) + b.left, current.row(y) + b.left, static_cast<size_t>(b.width) * sizeof(pixel_t));
  other.owed.clear();
  other.whole = false;
  fCurrent = 1 - fCurrent;
  return reinterpret_cast<pixel_t*>(other.row(0));
}

void LayerCover::Commit(ShmBuffer& buffer) {
  const int32 w = fSize.width, h = fSize.height;
  wl_surface_attach(fSurface, buffer.buffer(), 0, 0);
  if (fDamageWhole) {
    wl_surface_damage_buffer(fSurface, 0, 0, w, h);
  } else {
    for (const PixelBox& b : fDamage) wl_surface_damage_buffer(fSurface, b.left, b.top, b.width, b.height);
  }
  fDamage.clear();
  fDamageWhole = false;
  fFrame = wl_surface_frame(fSurface);
  wl_callback_add_listener(fFrame, &Listeners::kFrame, this);
  wl_surface_commit(fSurface);
  buffer.Attached();
  fClient.Flush();
}

void LayerCover::ShowInPlace(const Canvas& picture) {
  const int32 w = fSize.width, h = fSize.height;
  // Coming from a picture of the other kind, the surface is damaged whole.
  if (!fShownInPlace) fDamageWhole = true;
  if (picture.WhollyChanged()) {
    fBoxes.assign(1, PixelBox{0, 0, w, h});
  } else {
    picture.ChangedBoxes(&fBoxes, kMaxOwed);
  }
  // The other buffer lacks them (and those pictures are packed into), and
  // the surface has not seen them.
  OweTo(*fPair[1 - fCurrent], fBoxes);
  Owe(fBoxes);
  ShmBuffer& buffer = *fPair[fCurrent];
  if (fFrame || buffer.Busy()) {
    // It goes with the next Show, which Pump asks for once it can.
    fWaiting = true;
    return;
  }
  fWaiting = false;
  if (fBoxes.empty() && fDamage.empty() && !fDamageWhole) return;
  fShownInPlace = true;
  Commit(buffer);
}

void LayerCover::Show(const Canvas& picture, const std::function<bool()>& stop) {
  if (!fConfigured || fClosed) return;
  const int32 w = fSize.width, h = fSize.height;
  if (fPair[0]) {
    if (picture.pixels() == reinterpret_cast<const pixel_t*>(fPair[fCurrent]->row(0)) && picture.width() == w &&
        picture.height() == h) {
      ShowInPlace(picture);
      return;
    }
    // The canvas's changes went elsewhere (a mix, a fitted picture): the
    // other buffer no longer knows what it lacks.
    fPair[1 - fCurrent]->whole = true;
    fPair[1 - fCurrent]->owed.clear();
  }
  const bool fit = picture.width() != w || picture.height() != h;
  // What this picture changed, for every buffer and for the surface.
  if (fit || picture.WhollyChanged()) {
    fBoxes.assign(1, PixelBox{0, 0, w, h});
  } else {
    picture.ChangedBoxes(&fBoxes, kMaxOwed);
  }
  Owe(fBoxes);
  ShmBuffer* buffer = fFrame ? nullptr : FreeBuffer();
  if (!buffer) {
    // It goes with the next Show, which Pump asks for once it can.
    fWaiting = true;
    return;
  }
  fWaiting = false;
  if (buffer->whole) buffer->owed.assign(1, PixelBox{0, 0, w, h});
  if (buffer->owed.empty()) return;
  const int32 bandRows = std::clamp<int32>(static_cast<int32>(kBandPixels / w), 1, h);
  if (fit && (!fFitted || fFitted->width() != w || fFitted->height() != bandRows))
    fFitted = std::make_unique<Canvas>(w, bandRows);
  for (const PixelBox& b : buffer->owed) {
    for (int32 top = b.top; top < b.top + b.height; top += bandRows) {
      if (stop && stop()) {
        // Unfinished: it is written whole next time, and the surface keeps
        // what it shows.
        buffer->whole = true;
        return;
      }
      const int32 rows = std::min(bandRows, b.top + b.height - top);
      if (fit) fit_picture_rows(picture, h, top, rows, fFitted.get());
      for (int32 i = 0; i < rows; ++i) {
        const pixel_t* in = (fit ? std::as_const(*fFitted).row(i) : picture.row(top + i)) + b.left;
        fFormat.PackRow(in, buffer->row(top + i) + b.left, b.width);
      }
    }
  }
  buffer->owed.clear();
  buffer->whole = false;
  fShownInPlace = false;
  Commit(*buffer);
}

void LayerCover::Pump(bigtime_t wait, DisplayEvents* events) {
  fClient.Pump(wait);
  // A buffer the compositor let go of lets a waiting picture go.
  if (fWaiting && !fFrame) fHeard.redraw = true;
  DisplayEvents& e = *events;
  e.quit |= fHeard.quit;
  e.key |= fHeard.key;
  if (fHeard.pointer) {
    e.pointer = true;
    e.pointerX = fHeard.pointerX;
    e.pointerY = fHeard.pointerY;
  }
  e.resized |= fHeard.resized;
  e.redraw |= fHeard.redraw;
  fHeard = DisplayEvents{};
}

}  // namespace umbra
