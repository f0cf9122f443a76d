// The Wayland desktop of a full-screen run: the compositor's outputs and
// its notices of their changes. It covers nothing itself: a surface cannot
// be handed to another process, so each module's process covers its own
// output (LayerCover, `run FILE --output NAME`) and ends when it hears
// input, which ends the run.
#pragma once

#include "live/MonitorDesk.h"
#include "live/wayland/WaylandClient.h"

namespace umbra {

class WaylandDesk : public MonitorDesk {
 public:
  // Throws a HostError (status 1) in one line when there is no compositor,
  // or it has no layer-shell to cover the outputs with.
  WaylandDesk();

  std::vector<Monitor> Monitors() override;
  // A number for the monitor; its module's process makes the surface.
  unsigned long Cover(const Monitor& monitor, const std::string& title) override;
  std::vector<std::string> CoverOptions(unsigned long cover, const Monitor& monitor) const override;
  void Retitle(unsigned long, const std::string&) override {}
  void Uncover(unsigned long) override {}
  void Release() override {}
  // The compositor going away ends the run once, in one line; after that
  // the waits go on without it, for the modules' processes to end.
  void Pump(bigtime_t wait, std::span<const int> alsoWake, DeskEvents* events) override;

  WaylandClient& client() { return fClient; }

 private:
  WaylandClient fClient;
  unsigned long fCovers = 0;
  bool fFailed = false;
};

// The line that refuses full screen (and the saver) where the compositor has
// no layer-shell, as GNOME Shell and weston do not.
std::string no_layer_shell_message(const std::string& what);

}  // namespace umbra
