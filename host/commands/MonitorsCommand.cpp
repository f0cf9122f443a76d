/*
 * Prints a line of text for each monitor that list_monitors finds on the X display, and ends with
 * status 0 even when the list is empty.
 */
#include <cstdio>

#include "base/ResultOutput.h"
#include "commands/Command.h"
#include "live/Monitor.h"
#include "live/x11/XDisplay.h"
#include "live/x11/XMonitors.h"

namespace umbra {

namespace {

class MonitorsCommand final : public Command {
 public:
  void Options(OptionList&) override {}
  int Run() override {
    // Kept in a local so that the display outlasts the listing.
    XDisplay display;
    for (const Monitor& m : list_monitors(display.get())) std::fprintf(result_output(), "%s\n", monitor_text(m).c_str());
    return 0;
  }
};

}  // namespace

extern const CommandInfo kMonitorsCommand{
    "monitors", "the monitors a full-screen run covers: name, geometry, refresh, primary", "umbra monitors", true,
    make_command<MonitorsCommand>};

}  // namespace umbra
