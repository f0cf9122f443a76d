// A tiny Wayland compositor for the tests of what real ones will not do on
// demand: fail with a protocol error, lack a global, or unplug an output.
// It shows nothing and has no input. Every request is taken by one generic
// dispatcher that makes the objects asked for and destroys them again; only
// what a client waits for is answered (outputs described, layer surfaces
// configured at their output's size, buffers released, frames done).
//
//   wayland_fake_compositor RUNTIME_DIR SOCKET [--output NAME:WxH+X+Y]...
//                           [--without INTERFACE]... [--error-on INTERFACE.REQUEST:CODE]
//
// It says "ready" on standard output once clients can connect. Standard
// input takes "remove NAME" (the output goes: its layer surfaces are
// closed, then its global removed; it answers "removed NAME") and "vanish
// NAME" (the same, its surfaces told nothing); it ends when standard input
// closes. An error on "INTERFACE.bind" is posted as that
// global is bound.
#include <unistd.h>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

// From the protocol code the build generates for layer-shell (its server
// header is not generated: nothing else serves it).
extern "C" const wl_interface zwlr_layer_shell_v1_interface;

namespace {

// zwlr_layer_surface_v1's events.
constexpr uint32_t kLayerConfigure = 0;
constexpr uint32_t kLayerClosed = 1;

struct Output {
  std::string name;
  int32_t width = 0, height = 0, x = 0, y = 0;
  wl_global* global = nullptr;
  std::set<wl_resource*> resources;
};

struct LayerSurface {
  wl_resource* resource = nullptr;
  Output* output = nullptr;
};

struct Fake {
  wl_display* display = nullptr;
  std::set<std::string> without;
  std::string errorOn;  // "interface.request"
  uint32_t errorCode = 0;
  std::list<Output> outputs;
  std::list<LayerSurface> layers;
  uint32_t serial = 0;
  std::string input;  // standard input's unfinished line
};

Fake g;

bool fail_here(wl_resource* resource, const std::string& interface, const std::string& request) {
  if (g.errorOn != interface + "." + request) return false;
  wl_resource_post_error(resource, g.errorCode, "the tests' fake compositor fails %s", g.errorOn.c_str());
  return true;
}

int dispatch(const void*, void* target, uint32_t opcode, const wl_message* message, wl_argument* args);

void forget(wl_resource* resource) {
  for (auto& o : g.outputs) o.resources.erase(resource);
  g.layers.remove_if([&](const LayerSurface& l) { return l.resource == resource; });
}

wl_resource* make(wl_client* client, const wl_interface* interface, int version, uint32_t id) {
  wl_resource* resource = wl_resource_create(client, interface, version, id);
  if (!resource) {
    wl_client_post_no_memory(client);
    return nullptr;
  }
  wl_resource_set_dispatcher(resource, dispatch, nullptr, nullptr, forget);
  return resource;
}

Output* output_of(wl_resource* resource) {
  if (!resource) return nullptr;
  for (auto& o : g.outputs)
    if (o.resources.count(resource)) return &o;
  return nullptr;
}

int dispatch(const void*, void* target, uint32_t, const wl_message* message, wl_argument* args) {
  auto* resource = static_cast<wl_resource*>(target);
  wl_client* client = wl_resource_get_client(resource);
  const std::string interface = wl_resource_get_class(resource);
  const std::string request = message->name;
  if (fail_here(resource, interface, request)) return 0;
  // The objects the request makes; the file descriptors it hands over.
  std::vector<wl_resource*> made;
  int arg = 0;
  for (const char* s = message->signature; *s; ++s) {
    if (std::isdigit(static_cast<unsigned char>(*s)) || *s == '?') continue;
    if (*s == 'n' && message->types[arg]) {
      made.push_back(make(client, message->types[arg], wl_resource_get_version(resource), args[arg].n));
      if (!made.back()) return 0;
    }
    if (*s == 'h') ::close(args[arg].h);
    ++arg;
  }
  if (interface == "wl_surface" && request == "frame") {
    wl_callback_send_done(made[0], 0);
    wl_resource_destroy(made[0]);
  } else if (interface == "wl_surface" && request == "attach" && args[0].o) {
    // Copied at once, as a compositor may do with shared memory.
    wl_buffer_send_release(reinterpret_cast<wl_resource*>(args[0].o));
  } else if (interface == zwlr_layer_shell_v1_interface.name && request == "get_layer_surface") {
    Output* output = output_of(reinterpret_cast<wl_resource*>(args[2].o));
    if (!output && !g.outputs.empty()) output = &g.outputs.front();
    g.layers.push_back(LayerSurface{made[0], output});
    const uint32_t w = output ? static_cast<uint32_t>(output->width) : 0;
    const uint32_t h = output ? static_cast<uint32_t>(output->height) : 0;
    wl_resource_post_event(made[0], kLayerConfigure, ++g.serial, w, h);
  }
  if (request == "destroy" || request == "release") wl_resource_destroy(resource);
  return 0;
}

void bind_any(wl_client* client, void* data, uint32_t version, uint32_t id) {
  const auto* interface = static_cast<const wl_interface*>(data);
  wl_resource* resource = make(client, interface, static_cast<int>(version), id);
  if (!resource) return;
  if (fail_here(resource, interface->name, "bind")) return;
  if (interface == &wl_shm_interface) {
    wl_shm_send_format(resource, WL_SHM_FORMAT_ARGB8888);
    wl_shm_send_format(resource, WL_SHM_FORMAT_XRGB8888);
  }
}

void bind_output(wl_client* client, void* data, uint32_t version, uint32_t id) {
  auto& o = *static_cast<Output*>(data);
  wl_resource* resource = make(client, &wl_output_interface, static_cast<int>(version), id);
  if (!resource) return;
  o.resources.insert(resource);
  if (fail_here(resource, "wl_output", "bind")) return;
  wl_output_send_geometry(resource, o.x, o.y, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake",
                          WL_OUTPUT_TRANSFORM_NORMAL);
  wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, o.width, o.height, 60000);
  if (version >= 2) wl_output_send_scale(resource, 1);
  if (version >= 4) wl_output_send_name(resource, o.name.c_str());
  if (version >= 2) wl_output_send_done(resource);
}

void offer(const wl_interface* interface, int version) {
  if (!g.without.count(interface->name))
    wl_global_create(g.display, interface, version, const_cast<wl_interface*>(interface), bind_any);
}

void remove_output(const std::string& name, bool closeSurfaces) {
  for (auto it = g.outputs.begin(); it != g.outputs.end(); ++it) {
    if (it->name != name) continue;
    // As a real compositor does: the surfaces on it closed, then it goes.
    for (auto& l : g.layers)
      if (l.output == &*it) {
        if (closeSurfaces) wl_resource_post_event(l.resource, kLayerClosed);
        l.output = nullptr;
      }
    wl_global_destroy(it->global);
    g.outputs.erase(it);
    wl_display_flush_clients(g.display);
    std::printf("removed %s\n", name.c_str());
    std::fflush(stdout);
    return;
  }
  std::printf("no output %s\n", name.c_str());
  std::fflush(stdout);
}

int on_input(int fd, uint32_t, void*) {
  char buffer[256];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) {
    wl_display_terminate(g.display);
    return 0;
  }
  g.input.append(buffer, static_cast<size_t>(n));
  for (size_t end; (end = g.input.find('\n')) != std::string::npos;) {
    const std::string line = g.input.substr(0, end);
    g.input.erase(0, end + 1);
    if (line.rfind("remove ", 0) == 0) remove_output(line.substr(7), true);
    if (line.rfind("vanish ", 0) == 0) remove_output(line.substr(7), false);
  }
  return 0;
}

bool parse_output(const std::string& text, Output* o) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  o->name = text.substr(0, colon);
  return std::sscanf(text.c_str() + colon + 1, "%dx%d+%d+%d", &o->width, &o->height, &o->x, &o->y) == 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wayland_fake_compositor RUNTIME_DIR SOCKET [options]\n");
    return 2;
  }
  ::setenv("XDG_RUNTIME_DIR", argv[1], 1);
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--output") {
      Output o;
      if (!parse_output(value, &o)) {
        std::fprintf(stderr, "wayland_fake_compositor: bad output %s\n", value.c_str());
        return 2;
      }
      g.outputs.push_back(o);
    } else if (option == "--without") {
      g.without.insert(value);
    } else if (option == "--error-on") {
      const size_t colon = value.rfind(':');
      g.errorOn = value.substr(0, colon);
      if (colon != std::string::npos) g.errorCode = static_cast<uint32_t>(std::atoi(value.c_str() + colon + 1));
    }
  }
  g.display = wl_display_create();
  if (!g.display || wl_display_add_socket(g.display, argv[2]) != 0) {
    std::fprintf(stderr, "wayland_fake_compositor: cannot listen on %s/%s\n", argv[1], argv[2]);
    return 1;
  }
  offer(&wl_compositor_interface, 4);
  offer(&wl_shm_interface, 1);
  offer(&zwlr_layer_shell_v1_interface, 4);
  for (auto& o : g.outputs) o.global = wl_global_create(g.display, &wl_output_interface, 4, &o, bind_output);
  wl_event_source* input =
      wl_event_loop_add_fd(wl_display_get_event_loop(g.display), STDIN_FILENO, WL_EVENT_READABLE, on_input, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  wl_display_run(g.display);
  wl_event_source_remove(input);
  wl_display_destroy_clients(g.display);
  wl_display_destroy(g.display);
  return 0;
}
