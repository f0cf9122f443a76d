#include "live/wayland/WaylandWindow.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

#include "live/wayland/WaylandClient.h"

namespace umbra {

void WaylandWindow::Pump(bigtime_t wait, DisplayEvents* events) {
  LiveWindow::Pump(wait, events);
  if (!events->quit) return;
  // A connection that failed is SDL's word for the compositor's end.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return;
  if (wl_display_get_error(info.info.wl.display) != 0) throw WaylandClient::FailureOf(info.info.wl.display);
}

}  // namespace umbra
