#include <cstdio>

#include "base/ResultOutput.h"
#include "commands/Command.h"
#include "commands/NameListing.h"
#include "live/Monitor.h"
#include "live/wayland/WaylandClient.h"
#include "live/x11/XDisplay.h"
#include "live/x11/XMonitors.h"

namespace umbra {

namespace {

class MonitorsCommand final : public Command {
 public:
  void Options(OptionList& options) override { fListing.Options(options); }
  int Run() override {
    std::vector<Monitor> monitors;
    // A Wayland session's outputs; X11's monitors elsewhere.
    if (wayland_session()) {
      WaylandClient client;
      monitors = client.Monitors();
    } else {
      XDisplay display;
      monitors = list_monitors(display.get());
    }
    for (const Monitor& m : monitors) {
      if (fListing.Wanted())
        fListing.Print(m.name);
      else
        std::fprintf(result_output(), "%s\n", monitor_text(m).c_str());
    }
    return 0;
  }

 private:
  NameListing fListing;
};

}  // namespace

extern const CommandInfo kMonitorsCommand{
    "monitors", "the monitors a full-screen run covers: name, geometry, refresh, primary", "umbra monitors [--names [-z]]", true,
    make_command<MonitorsCommand>};

}  // namespace umbra
