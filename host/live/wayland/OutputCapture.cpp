/*
 * Builds one picture of the whole desktop from a screencopy of each usable output. capture_outputs
 * sizes a black canvas from the outputs' logical places, then has copy_output take them one after
 * another. That asks for a frame and pumps the client while the listener fills a Copy on its
 * stack, answers the announced buffer kind with an ShmBuffer, and samples the result to the
 * output's logical size. An output that fails leaves its place black.
 */
#include "live/wayland/OutputCapture.h"

#include <wayland-client.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "base/HostError.h"
#include "base/ViewSize.h"
#include "live/LiveClock.h"
#include "live/PixelFormat.h"
#include "live/wayland/ShmBuffer.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace umbra {

namespace {

// The most one output's copy may take before it counts as failed.
constexpr bigtime_t kCopyTimeout = 2000000;

// Written by the frame's listener while copy_output pumps. The listener holds a plain pointer to
// it, so the frame has to be destroyed before this goes out of scope.
struct Copy {
  WaylandClient* client = nullptr;
  uint32_t format = 0;
  int32 width = 0, height = 0, stride = 0;
  bool offered = false;  // a shm buffer's kind was said
  bool described = false;  // buffer_done (version 3), or the buffer event before it
  bool ready = false, failed = false;
  bool yInvert = false;
};

void on_buffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width, uint32_t height,
               uint32_t stride) {
  Copy& c = *static_cast<Copy*>(data);
  c.format = format;
  c.width = static_cast<int32>(width);
  c.height = static_cast<int32>(height);
  c.stride = static_cast<int32>(stride);
  c.offered = true;
  // Before version 3 nothing else follows.
  if (zwlr_screencopy_frame_v1_get_version(frame) < 3) c.described = true;
}
void on_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<Copy*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void on_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<Copy*>(data)->ready = true;
}
void on_failed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->failed = true; }
void on_damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void on_buffer_done(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->described = true; }

const zwlr_screencopy_frame_v1_listener kFrameListener = {on_buffer, on_flags,  on_ready,      on_failed,
                                                          on_damage, on_dmabuf, on_buffer_done};

// How the shm formats of 32 bits a pixel pack their channels, as numbers.
std::optional<PixelFormat> format_of(uint32_t format) {
  // Only the three colour masks are given, so a format with alpha is read like its X counterpart.
  // The pixel 0x00ff8000 has red 0xff, green 0x80 and blue 0 in the first pair.
  switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
      return PixelFormat(0xff0000, 0xff00, 0xff);
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
      return PixelFormat(0xff, 0xff00, 0xff0000);
    default:
      return std::nullopt;
  }
}

// One output's picture, at its logical size; nothing when it failed.
std::optional<Canvas> copy_output(WaylandClient& client, const WaylandOutput& output,
                                  const std::function<bool()>& stop) {
  Copy c;
  zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(client.screencopy(), 0, output.output);
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &c);
  std::unique_ptr<ShmBuffer> buffer;
  std::optional<PixelFormat> format;
  const bigtime_t until = LiveClock::Now() + kCopyTimeout;
  // A pump waits 50 ms at most, which bounds how late a stop or the timeout is noticed.
  while (!c.ready && !c.failed) {
    if ((stop && stop()) || LiveClock::Now() >= until) break;
    // The copy needs a buffer of the kind the compositor named, hence not before the description
    // is complete. Once `buffer` is set the request is not repeated, as a frame may be copied only
    // once.
    if (c.described && !buffer) {
      format = c.offered ? format_of(c.format) : std::nullopt;
      // ShmBuffer lays out rows at exactly four bytes a pixel, so a padded stride cannot be
      // matched: a width of 1366 must come with a stride of 5464.
      if (!format || c.stride != c.width * 4 || c.width <= 0 || c.height <= 0) break;
      buffer = std::make_unique<ShmBuffer>(client.shm(), c.width, c.height, c.format);
      zwlr_screencopy_frame_v1_copy(frame, buffer->buffer());
    }
    client.Pump(50000);
  }
  zwlr_screencopy_frame_v1_destroy(frame);
  if (!c.ready || !buffer) return std::nullopt;
  // The buffer's pixels, sampled to the output's logical size (a scaled
  // output's buffer is larger).
  const int32 w = std::max(output.width, 1), h = std::max(output.height, 1);
  Canvas picture(w, h);
  for (int32 y = 0; y < h; ++y) {
    // The nearest row is taken without smoothing, multiplied in 64 bits so that it cannot
    // overflow. With a buffer 2160 rows high and h 1080, row 540 reads row 1080, or 1079 when the
    // picture is upside down.
    int32 sy = static_cast<int32>(static_cast<int64>(y) * c.height / h);
    if (c.yInvert) sy = c.height - 1 - sy;
    const uint32_t* in = buffer->row(sy);
    pixel_t* out = picture.WritableRow(y);
    for (int32 x = 0; x < w; ++x) out[x] = format->Unpack(in[static_cast<int64>(x) * c.width / w]);
  }
  return picture;
}

}  // namespace

std::optional<Canvas> capture_outputs(WaylandClient& client, const std::function<bool()>& stop) {
  if (!client.screencopy() || !client.shm()) return std::nullopt;
  // An output no view can be made for is left out of the run, and of its
  // picture: it must not cost the others theirs.
  const auto copied = [](const WaylandOutput& o) {
    // The canvas starts at 0,0, so an output at a negative place would have its rows written
    // before the canvas's own.
    return o.described && o.width > 0 && o.height > 0 && o.width <= kMaxViewSide && o.height <= kMaxViewSide &&
           o.x >= 0 && o.y >= 0;
  };
  int32 right = 0, bottom = 0;
  for (const auto& o : client.Outputs()) {
    if (!copied(*o)) continue;
    // Outputs of 1920x1080 at 0,0 and 2560x1440 at 1920,0 make a desktop of 4480x1440.
    right = std::max(right, o->x + o->width);
    bottom = std::max(bottom, o->y + o->height);
  }
  if (right <= 0 || bottom <= 0 || right > kMaxViewSide || bottom > kMaxViewSide) return std::nullopt;
  Canvas desktop(right, bottom);
  desktop.Fill(pack_opaque(rgb_color{0, 0, 0, 255}));
  bool any = false;
  for (const auto& o : client.Outputs()) {
    if (!copied(*o)) continue;
    std::optional<Canvas> picture = copy_output(client, *o, stop);
    // A copy cut short by `stop` returns nothing, just as a failed one does. Asking again here
    // ends the whole capture instead of going on to the next output.
    if (stop && stop()) return std::nullopt;
    if (!picture) continue;
    for (int32 y = 0; y < picture->height(); ++y)
      std::copy_n(std::as_const(*picture).row(y), picture->width(), desktop.WritableRow(o->y + y) + o->x);
    any = true;
  }
  // The canvas would be plain black, which the caller could not tell from a real desktop.
  if (!any) return std::nullopt;
  return desktop;
}

}  // namespace umbra
