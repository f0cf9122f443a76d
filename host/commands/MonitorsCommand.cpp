#include <cstdio>

#include "base/ResultOutput.h"
#include "commands/Command.h"
#include "commands/NameListing.h"
#include "live/Monitor.h"
#include "live/drivers/LiveDrivers.h"

namespace umbra {

namespace {

class MonitorsCommand final : public Command {
 public:
  void Options(OptionList& options) override { fListing.Options(options); }
  int Run() override {
    for (const Monitor& m : open_live_backend(LiveNeed::kMonitors)->Monitors()) {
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
    make_command<MonitorsCommand>, false, /*live=*/true};

}  // namespace umbra
