// Another Wayland client for the tests, doing what a person or another
// program would:
//   wayland_peer pointer     moves the pointer through a virtual pointer:
//                            a little, then far
//   wayland_peer inhibit     shows a window holding an idle inhibitor (as a
//                            video player does) until its standard input
//                            closes
// Exit status 0 when done; 1 with a line when the compositor lacks what it
// needs.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm = nullptr;
  zwp_idle_inhibit_manager_v1* inhibits = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  Globals& g = *static_cast<Globals*>(data);
  const std::string i = interface;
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
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, global_remove};

uint32_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

int move_pointer(wl_display* display, Globals& g) {
  if (!g.pointers) {
    std::fprintf(stderr, "wayland_peer: no zwlr_virtual_pointer_manager_v1\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  wl_display_roundtrip(display);
  // The clients hear of the new pointer first; then a move within a
  // screen saver's slack, then one far beyond it.
  sleep_ms(300);
  for (const int step : {2, 60}) {
    zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(step), wl_fixed_from_int(step));
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    sleep_ms(200);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  return 0;
}

void ping(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {ping};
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
  zwp_idle_inhibitor_v1* inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(g.inhibits, surface);
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, w, h);
  wl_surface_commit(surface);
  wl_display_roundtrip(display);
  std::printf("inhibiting\n");
  std::fflush(stdout);
  // Until told to stop: standard input closes.
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
  for (;;) {
    wl_display_flush(display);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[0].revents) {
      char c;
      if (read(STDIN_FILENO, &c, 1) <= 0) break;
    }
    if (fds[1].revents && wl_display_dispatch(display) < 0) break;
  }
  zwp_idle_inhibitor_v1_destroy(inhibitor);
  wl_buffer_destroy(buffer);
  wl_shm_pool_destroy(pool);
  munmap(pixels, bytes);
  close(fd);
  xdg_toplevel_destroy(top);
  xdg_surface_destroy(xs);
  wl_surface_destroy(surface);
  wl_display_roundtrip(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wayland_peer: no compositor\n");
    return 1;
  }
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &g);
  wl_display_roundtrip(display);
  int status = 2;
  if (what == "pointer") status = move_pointer(display, g);
  else if (what == "inhibit") status = inhibit(display, g);
  else std::fprintf(stderr, "usage: wayland_peer pointer|inhibit\n");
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
