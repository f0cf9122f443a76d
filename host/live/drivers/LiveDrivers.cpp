#include "live/drivers/LiveDrivers.h"

#include <cstdlib>

#include "base/HostError.h"
#include "live/NoDisplay.h"
#include "live/wayland/WaylandBackend.h"
#include "live/x11/X11Backend.h"

namespace umbra {

namespace {

// The variable's value, or empty when it is unset.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

const char* need_text(LiveNeed need) {
  switch (need) {
    case LiveNeed::kWindow:
      return "a window run";
    case LiveNeed::kForeignWindow:
      return "--window-id";
    case LiveNeed::kDesk:
      return "full screen";
    case LiveNeed::kMonitors:
      return "the monitor list";
    case LiveNeed::kDisplay:
      return "a display";
    case LiveNeed::kOutputCover:
      return "--output";
    case LiveNeed::kSaverSession:
      return "the screen saver";
  }
  return "this";
}

// Why a driver cannot meet the need in this session: what its probe
// misses, or that it does not serve the need yet.
std::string unusable(const LiveDriver& driver, LiveNeed need) {
  std::string missing = driver.probe();
  if (missing.empty() && (driver.serves & static_cast<unsigned>(need)) == 0) {
    // An X11 window's id and a Wayland output's cover are each their own
    // session's; the rest may come.
    if (need == LiveNeed::kForeignWindow || need == LiveNeed::kOutputCover)
      missing = std::string(need_text(need)) + " is not for " + driver.kind + " sessions";
    else
      missing = std::string(driver.kind) + " sessions are not served yet for " + need_text(need);
  }
  return missing;
}

}  // namespace

const std::vector<LiveDriver>& live_drivers() {
  // A Wayland session that runs X programs too (XWayland) has both
  // variables: its own protocol comes first, as the desktop's.
  static const std::vector<LiveDriver> drivers = {
      {"wayland", "Wayland", kWaylandServes, probe_wayland, open_wayland_backend},
      {"x11", "X11",
       LiveNeed::kWindow | LiveNeed::kForeignWindow | LiveNeed::kDesk | LiveNeed::kMonitors | LiveNeed::kDisplay |
           LiveNeed::kSaverSession,
       probe_x11, open_x11_backend},
  };
  return drivers;
}

std::string live_driver_names() {
  std::string names;
  const auto& drivers = live_drivers();
  for (size_t i = 0; i < drivers.size(); ++i) {
    if (i > 0) names += i + 1 == drivers.size() ? " or " : ", ";
    names += drivers[i].name;
  }
  return names;
}

namespace {

const LiveDriver* find_driver(const std::string& name) {
  for (const LiveDriver& driver : live_drivers())
    if (name == driver.name) return &driver;
  return nullptr;
}

}  // namespace

void force_live_backend(const std::string& name) {
  if (find_driver(name) == nullptr)
    throw usage_error("bad --backend \"" + name + "\": expected " + live_driver_names());
  ::setenv(kBackendVariable, name.c_str(), 1);
}

const LiveDriver& choose_live_driver(LiveNeed need) {
  const std::string forced = variable(kBackendVariable);
  if (!forced.empty()) {
    const LiveDriver* driver = find_driver(forced);
    if (driver == nullptr)
      throw failure(std::string("$") + kBackendVariable + " is \"" + forced + "\": expected " + live_driver_names());
    const std::string missing = unusable(*driver, need);
    if (!missing.empty()) throw failure(no_display_message("backend " + forced + ": " + missing));
    return *driver;
  }
  std::string missing;
  for (const LiveDriver& driver : live_drivers()) {
    const std::string why = unusable(driver, need);
    if (why.empty()) return driver;
    missing += (missing.empty() ? "" : ", ") + why;
  }
  throw failure(no_display_message(missing));
}

const LiveDriver* session_driver() {
  for (const LiveDriver& driver : live_drivers())
    if (driver.probe().empty()) return &driver;
  return nullptr;
}

std::unique_ptr<LiveBackend> open_live_backend(LiveNeed need) { return choose_live_driver(need).open(); }

}  // namespace umbra
