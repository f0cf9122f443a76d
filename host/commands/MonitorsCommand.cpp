/*
 * Prints the monitors a full-screen run would cover to the result output, as bare names or full
 * lines, and then the reasons for those left out to standard error.
 */
#include <cstdio>

#include "base/ResultOutput.h"
#include "commands/Command.h"
#include "commands/NameListing.h"
#include "live/Monitor.h"
#include "live/MonitorChoice.h"
#include "live/drivers/LiveDrivers.h"

namespace umbra {

namespace {

class MonitorsCommand final : public Command {
 public:
  void Options(OptionList& options) override { fListing.Options(options); }
  int Run() override {
    // As a full-screen run sees them; the ones it leaves out said once each.
    std::vector<std::string> leftOut;
    const std::vector<Monitor> monitors =
        prefer_set_monitors(open_live_backend(LiveNeed::kMonitors)->Monitors(), &leftOut);
    for (const Monitor& m : monitors) {
      if (fListing.Wanted())
        fListing.Print(m.name);
      else
        std::fprintf(result_output(), "%s\n", monitor_text(m).c_str());
    }
    // Flushed first, so that the listing comes before the messages when both streams go to the
    // same place; buffered output could otherwise appear after them. Monitors left out do not
    // change the status.
    std::fflush(result_output());
    for (const std::string& line : leftOut) std::fprintf(stderr, "umbra: %s\n", line.c_str());
    return 0;
  }

 private:
  NameListing fListing;
};

}  // namespace

extern const CommandInfo kMonitorsCommand{
    "monitors", "the monitors a full-screen run covers: name, geometry, refresh, primary", "umbra monitors [--names [-z]]", true,
    make_command<MonitorsCommand>, false, /*live=*/true};

}  // namespace umbra
