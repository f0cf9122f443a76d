// Another Wayland client for the tests, doing what a person or another
// program would:
//   wayland_peer pointer     moves the pointer through a virtual pointer:
//                            a little, then far
//   wayland_peer place X Y W H
//                            puts the pointer at (X, Y) of the outputs' W x H
//                            layout, in one jump, and leaves it there
//   wayland_peer button      presses and lets go of the left button of a
//                            virtual pointer, moved by a pixel first only
//                            to be over a surface
//   wayland_peer inhibit     shows a window holding an idle inhibitor (as a
//                            video player does) until its standard input
//                            closes
//   wayland_peer wallpaper   shows a plain #204060 surface on the background
//                            layer (KWin alone shows black) until its
//                            standard input closes
//   wayland_peer kde-key [LETTER]
//                            presses and releases a letter's key (x when
//                            none is given) through KDE's fake input (KWin
//                            has no virtual keyboard)
//   wayland_peer kde-pointer moves the pointer through KDE's fake input: a
//                            little, then far
//   wayland_peer kde-picture OUTPUT
//                            writes what KWin shows on OUTPUT to standard
//                            output as a binary PPM, through KWin's
//                            screenshot service on the session bus
// Exit status 0 when done; 1 with a line when the compositor lacks what it
// needs. KWin grants its fake input and screenshots only to clients it
// trusts; the tests start it so that it trusts its own user's.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fake-input-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
// wayland-scanner names one of layer-shell's arguments `namespace`.
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Each pointer is filled by global() during main's first roundtrip and stays null when the
// compositor does not announce that interface. The commands check the ones they cannot do without,
// and main destroys those that are set.
struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm = nullptr;
  zwp_idle_inhibit_manager_v1* inhibits = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  org_kde_kwin_fake_input* fake = nullptr;
  zwlr_layer_shell_v1* layers = nullptr;
};

// Runs once for each global the compositor announces and binds the known ones at a fixed version.
// The announced version is looked at for the fake input alone: below 4 it stays null, as if it
// were absent.
void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  Globals& g = *static_cast<Globals*>(data);
  const std::string i = interface;
  // Version 4 is the first whose surfaces have damage_buffer, which wallpaper() calls.
  if (i == wl_compositor_interface.name)
    g.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  else if (i == wl_shm_interface.name)
    g.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (i == wl_seat_interface.name && !g.seat)
    g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (i == xdg_wm_base_interface.name)
    g.wm = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  else if (i == zwp_idle_inhibit_manager_v1_interface.name)
    g.inhibits = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  else if (i == zwlr_virtual_pointer_manager_v1_interface.name)
    g.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (i == zwlr_layer_shell_v1_interface.name)
    g.layers = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
  else if (i == org_kde_kwin_fake_input_interface.name && version >= 4)
    g.fake = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
// Does nothing, but has to exist: libwayland aborts when an event arrives for a listener entry
// that is null.
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, global_remove};

// Milliseconds of the monotonic clock for the events' time argument: 5 s and 250000000 ns give
// 5250. The cast keeps the low 32 bits, so the value wraps after about 49.7 days.
uint32_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Splits the time because nanosleep refuses a nanosecond part of a whole second or more: 1500
// becomes 1 s and 500000000 ns. A signal ends the sleep early, since the rest is not asked for.
void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

int move_pointer(wl_display* display, Globals& g) {
  if (!g.pointers) {
    std::fprintf(stderr, "wayland_peer: no zwlr_virtual_pointer_manager_v1\n");
    return 1;
  }
  // The protocol allows a null seat here and leaves the choice to the compositor, so only the
  // manager is checked above.
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  wl_display_roundtrip(display);
  // The clients hear of the new pointer first; then a move within a
  // screen saver's slack, then one far beyond it.
  sleep_ms(300);
  for (const int step : {2, 60}) {
    // Both axes get the same relative step, in 24.8 fixed point: 2 is sent as 512 and 60 as 15360.
    // After both steps the pointer has been asked to go 62 each way.
    zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(step), wl_fixed_from_int(step));
    // The frame closes the group of pointer events that belong together; the roundtrip then
    // returns once the compositor has handled them, so the pause counts from there.
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    sleep_ms(200);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  return 0;
}

// Authenticates before any input is sent and waits until the compositor has handled that request.
// The returned object still belongs to Globals and is destroyed in main, so callers must not
// destroy it; on null the line is already printed and they return 1.
org_kde_kwin_fake_input* fake_input(wl_display* display, Globals& g) {
  if (!g.fake) {
    std::fprintf(stderr, "wayland_peer: no org_kde_kwin_fake_input (version 4) for this client\n");
    return nullptr;
  }
  org_kde_kwin_fake_input_authenticate(g.fake, "umbra tests", "input as a person gives it");
  wl_display_roundtrip(display);
  return g.fake;
}

// The evdev code of a letter's key on a US keyboard; 0 for none.
uint32_t letter_key(char letter) {
  // The rows of letters, each in the order of its codes.
  const std::pair<const char*, uint32_t> rows[] = {{"qwertyuiop", KEY_Q}, {"asdfghjkl", KEY_A}, {"zxcvbnm", KEY_Z}};
  // The codes in a row are consecutive, so the offset in the string is added to the first key's
  // code: 'e' is at offset 2, which gives KEY_Q + 2, or KEY_E. The test of letter itself is needed
  // because strchr finds the terminator when asked for a zero character.
  for (const auto& [row, first] : rows)
    if (const char* at = std::strchr(row, letter); at && letter) return first + static_cast<uint32_t>(at - row);
  // Capitals, digits and the empty argument end here. Zero is free to mean none, as evdev reserves
  // that code.
  return 0;
}

// The letter is looked up before anything is sent, so a bad one gives status 2 whatever the
// compositor offers; a missing fake input gives 1.
int fake_key(wl_display* display, Globals& g, char letter) {
  const uint32_t key = letter_key(letter);
  if (key == 0) {
    std::fprintf(stderr, "wayland_peer: no key for \"%c\"\n", letter);
    return 2;
  }
  org_kde_kwin_fake_input* fake = fake_input(display, g);
  if (!fake) return 1;
  // Press and release each get a roundtrip, with 30 ms between them, so the compositor handles
  // them as two separate events in this order.
  org_kde_kwin_fake_input_keyboard_key(fake, key, WL_KEYBOARD_KEY_STATE_PRESSED);
  wl_display_roundtrip(display);
  sleep_ms(30);
  org_kde_kwin_fake_input_keyboard_key(fake, key, WL_KEYBOARD_KEY_STATE_RELEASED);
  wl_display_roundtrip(display);
  return 0;
}

// Takes the same two steps as move_pointer(), 2 and then 60 on each axis, but this protocol's
// motion has no time argument and needs no frame request.
int fake_pointer(wl_display* display, Globals& g) {
  org_kde_kwin_fake_input* fake = fake_input(display, g);
  if (!fake) return 1;
  for (const int step : {2, 60}) {
    org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_int(step), wl_fixed_from_int(step));
    wl_display_roundtrip(display);
    sleep_ms(200);
  }
  return 0;
}

// KWin's CaptureScreen writes the picture into a pipe and says its shape
// in the reply; QImage's 32-bit formats are 0xAARRGGBB words.
int kde_picture(const std::string& output) {
  // GLib wants the error pointer null before a call and sets it only on failure; whoever then
  // reads the message frees it.
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "wayland_peer: no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  // fds[0] is the end read here, fds[1] the end handed to KWin for writing.
  int fds[2];
  if (pipe(fds) != 0) return 1;
  GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);  // takes fds[1]
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
  // The last argument, 0, is not a descriptor but the index of one in the list sent along. The
  // call consumes the floating variants, so they are not released here, and it gives up after 5000
  // ms.
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen",
      g_variant_new("(s@a{sv}h)", output.c_str(), g_variant_builder_end(&options), 0), G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NONE, 5000, list, nullptr, nullptr, &error);
  // This drops the list and with it this process's write end. If that stayed open, the read loop
  // below would never see the end of the data and would block.
  g_object_unref(list);
  if (!reply) {
    std::fprintf(stderr, "wayland_peer: CaptureScreen: %s\n", error->message);
    g_error_free(error);
    close(fds[0]);
    g_object_unref(bus);
    return 1;
  }
  GVariant* results = g_variant_get_child_value(reply, 0);
  // A key that is missing or of another type leaves its zero in place, and a zero format is
  // refused below.
  guint32 width = 0, height = 0, stride = 0, format = 0;
  g_variant_lookup(results, "width", "u", &width);
  g_variant_lookup(results, "height", "u", &height);
  g_variant_lookup(results, "stride", "u", &stride);
  g_variant_lookup(results, "format", "u", &format);
  g_variant_unref(results);
  g_variant_unref(reply);
  g_object_unref(bus);
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  // Reads until every writer has closed the pipe. A failed read ends the loop too; the size check
  // that follows then catches a picture cut short.
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) data.insert(data.end(), chunk, chunk + n);
  close(fds[0]);
  // 4, 5, 6: QImage's RGB32, ARGB32 and ARGB32_Premultiplied.
  if (format < 4 || format > 6 || stride < width * 4 || data.size() < size_t{stride} * height) {
    // A picture of 800x600, for example, needs a stride of at least 3200 and, at that stride,
    // 1920000 bytes.
    std::fprintf(stderr, "wayland_peer: CaptureScreen gave format %u, %ux%u, stride %u, %zu bytes\n", format, width,
                 height, stride, data.size());
    return 1;
  }
  std::printf("P6\n%u %u\n255\n", width, height);
  for (guint32 y = 0; y < height; ++y) {
    for (guint32 x = 0; x < width; ++x) {
      // Rows are found by the stride, not the width, as they may be padded. With a stride of 3200,
      // pixel (2, 1) starts at byte 3208.
      const unsigned char* p = &data[size_t{y} * stride + x * 4];
      // On a little-endian machine the word 0xff204060 lies in memory as 60 40 20 ff, so the bytes
      // are taken backwards to write 20 40 60. The alpha byte is dropped.
      const unsigned char rgb[3] = {p[2], p[1], p[0]};
      std::fwrite(rgb, 1, 3, stdout);
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Says `word` and serves the compositor until told to stop: standard
// input closes.
void say_and_hold(wl_display* display, const char* word) {
  std::printf("%s\n", word);
  // Standard output is fully buffered when it is a pipe, so without the flush a reader waiting for
  // the word would not get it while this process holds on.
  std::fflush(stdout);
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
  for (;;) {
    // Sends what listeners have queued, such as the pong from ping(), before poll sleeps without a
    // time limit.
    wl_display_flush(display);
    if (poll(fds, 2, -1) < 0) break;
    // Any event counts, not just POLLIN, because a closed pipe may report only a hangup. Bytes
    // that do arrive are read and thrown away; a read of 0 is the end of input and ends the hold.
    if (fds[0].revents) {
      char c;
      if (read(STDIN_FILENO, &c, 1) <= 0) break;
    }
    if (fds[1].revents && wl_display_dispatch(display) < 0) break;
  }
}

// Lives on wallpaper()'s stack and is handed to the listener as its data; layer_configure() fills
// in the size that wallpaper() waits for.
struct Wallpaper {
  zwlr_layer_surface_v1* layer = nullptr;
  uint32_t width = 0, height = 0;
  bool configured = false;
};

void layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
  auto& w = *static_cast<Wallpaper*>(data);
  // The protocol wants the configure acknowledged before the commit that first attaches a buffer.
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  w.width = width;
  w.height = height;
  w.configured = true;
}
void layer_closed(void*, zwlr_layer_surface_v1*) {}
const zwlr_layer_surface_v1_listener kLayer = {layer_configure, layer_closed};

int wallpaper(wl_display* display, Globals& g) {
  if (!g.layers || !g.shm || !g.compositor) {
    std::fprintf(stderr, "wayland_peer: no zwlr_layer_shell_v1\n");
    return 1;
  }
  Wallpaper w;
  wl_surface* surface = wl_compositor_create_surface(g.compositor);
  w.layer = zwlr_layer_shell_v1_get_layer_surface(g.layers, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
                                                  "wallpaper");
  // No size is set, which the protocol permits only when opposite edges are both anchored; the
  // compositor then chooses the size and sends it in the configure event.
  zwlr_layer_surface_v1_set_anchor(w.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // With -1 the surface is not moved aside for the space that panels reserve, so it reaches the
  // edges of the output.
  zwlr_layer_surface_v1_set_exclusive_zone(w.layer, -1);
  zwlr_layer_surface_v1_add_listener(w.layer, &kLayer, &w);
  // This first commit carries no buffer on purpose: it asks for the configure event, and attaching
  // a buffer before that is a protocol error.
  wl_surface_commit(surface);
  while (!w.configured && wl_display_dispatch(display) >= 0) {
  }
  // Also taken when the connection failed before any configure event, since the size is then still
  // zero.
  if (w.width == 0 || w.height == 0) return 1;
  const size_t bytes = size_t{w.width} * w.height * 4;
  const int fd = memfd_create("wallpaper", MFD_CLOEXEC);
  // A new memfd is empty, so it has to be given its length before it is mapped and shared.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return 1;
  auto* pixels = static_cast<uint32_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (pixels == MAP_FAILED) return 1;
  // The format is XRGB, so the top byte is ignored and the colour is #204060.
  for (size_t i = 0; i < bytes / 4; ++i) pixels[i] = 0xff204060;
  wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, static_cast<int32_t>(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(w.width), static_cast<int32_t>(w.height),
                                                static_cast<int32_t>(w.width * 4), WL_SHM_FORMAT_XRGB8888);
  wl_surface_attach(surface, buffer, 0, 0);
  // The damage is clipped to the buffer, so the largest values mean all of it, whatever its size.
  wl_surface_damage_buffer(surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(surface);
  // The word is printed only after the compositor has handled the commit with the picture.
  wl_display_roundtrip(display);
  say_and_hold(display, "shown");
  zwlr_layer_surface_v1_destroy(w.layer);
  wl_surface_destroy(surface);
  wl_buffer_destroy(buffer);
  wl_shm_pool_destroy(pool);
  munmap(pixels, bytes);
  close(fd);
  wl_display_roundtrip(display);
  return 0;
}

int place_pointer(wl_display* display, Globals& g, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  if (!g.pointers) {
    std::fprintf(stderr, "wayland_peer: no zwlr_virtual_pointer_manager_v1\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  wl_display_roundtrip(display);
  // The position is a share of the given extents: 400 300 800 600 asks for the middle of the
  // layout.
  zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_roundtrip(display);
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  return 0;
}

int click(wl_display* display, Globals& g) {
  if (!g.pointers) {
    std::fprintf(stderr, "wayland_peer: no zwlr_virtual_pointer_manager_v1\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  wl_display_roundtrip(display);
  sleep_ms(300);
  zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(1), wl_fixed_from_int(0));
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_roundtrip(display);
  sleep_ms(100);
  // Press and release go in separate frames, each followed by a roundtrip, so the compositor gets
  // them one after the other as a click.
  for (const uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, state);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  return 0;
}

// Answers the compositor's check that the client is alive. It runs whenever events are dispatched,
// so also while say_and_hold() waits.
void ping(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {ping};
// Set by configure() and awaited in inhibit(); it is a global because the listener is added with
// null data.
bool g_configured = false;
void configure(void*, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  g_configured = true;
}
const xdg_surface_listener kXdgSurface = {configure};

int inhibit(wl_display* display, Globals& g) {
  if (!g.inhibits || !g.wm || !g.shm || !g.compositor) {
    std::fprintf(stderr, "wayland_peer: no zwp_idle_inhibit_manager_v1 or xdg_wm_base\n");
    return 1;
  }
  xdg_wm_base_add_listener(g.wm, &kWm, nullptr);
  wl_surface* surface = wl_compositor_create_surface(g.compositor);
  xdg_surface* xs = xdg_wm_base_get_xdg_surface(g.wm, surface);
  xdg_surface_add_listener(xs, &kXdgSurface, nullptr);
  xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_set_title(top, "inhibitor");
  wl_surface_commit(surface);
  // As with the layer surface, the commit without a buffer must be answered by a configure event
  // before a picture may be attached.
  while (!g_configured && wl_display_dispatch(display) >= 0) {
  }
  // A small grey picture: an inhibitor holds while its surface is seen.
  const int w = 64, h = 64, bytes = w * h * 4;
  const int fd = memfd_create("peer", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, bytes) != 0) return 1;
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  std::memset(pixels, 0x80, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, bytes);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
  // The inhibitor is tied to this surface and is created before the commit that shows it, so it is
  // in place as soon as the window appears.
  zwp_idle_inhibitor_v1* inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(g.inhibits, surface);
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, w, h);
  wl_surface_commit(surface);
  wl_display_roundtrip(display);
  say_and_hold(display, "inhibiting");
  zwp_idle_inhibitor_v1_destroy(inhibitor);
  wl_buffer_destroy(buffer);
  wl_shm_pool_destroy(pool);
  munmap(pixels, bytes);
  close(fd);
  // The order is the protocol's: the toplevel goes before its xdg_surface, and that before the
  // wl_surface.
  xdg_toplevel_destroy(top);
  xdg_surface_destroy(xs);
  wl_surface_destroy(surface);
  wl_display_roundtrip(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  // Handled before connecting, as the picture comes over the session bus and needs no Wayland
  // display.
  if (what == "kde-picture") return argc > 2 ? kde_picture(argv[2]) : 2;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wayland_peer: no compositor\n");
    return 1;
  }
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &g);
  // The compositor announces its globals before it answers the roundtrip, so after this line a
  // null in g means not offered.
  wl_display_roundtrip(display);
  // Stays 2 for an unknown or missing command, and for place with fewer than its four numbers,
  // which fall through to the usage line.
  int status = 2;
  if (what == "pointer") status = move_pointer(display, g);
  else if (what == "button") status = click(display, g);
  else if (what == "place" && argc > 5)
    status = place_pointer(display, g, std::stoul(argv[2]), std::stoul(argv[3]), std::stoul(argv[4]), std::stoul(argv[5]));
  else if (what == "inhibit") status = inhibit(display, g);
  else if (what == "wallpaper") status = wallpaper(display, g);
  else if (what == "kde-key") status = fake_key(display, g, argc > 2 ? argv[2][0] : 'x');
  else if (what == "kde-pointer") status = fake_pointer(display, g);
  else std::fprintf(stderr, "usage: wayland_peer pointer|place X Y W H|button|inhibit|wallpaper|kde-key [LETTER]|kde-pointer|kde-picture OUTPUT\n");
  if (g.fake) org_kde_kwin_fake_input_destroy(g.fake);
  if (g.layers) zwlr_layer_shell_v1_destroy(g.layers);
  if (g.pointers) zwlr_virtual_pointer_manager_v1_destroy(g.pointers);
  if (g.inhibits) zwp_idle_inhibit_manager_v1_destroy(g.inhibits);
  if (g.wm) xdg_wm_base_destroy(g.wm);
  if (g.seat) wl_seat_destroy(g.seat);
  if (g.shm) wl_shm_destroy(g.shm);
  if (g.compositor) wl_compositor_destroy(g.compositor);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return status;
}
