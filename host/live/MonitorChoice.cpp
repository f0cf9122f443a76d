/*
 * Turns a choice of monitors into the ones to cover, in two steps. monitor_names resolves names or
 * indexes to names; covered_monitors then picks those from a list and drops sizes no view can
 * have. Names still fit when the list has changed and indexes have shifted.
 */
#include "live/MonitorChoice.h"

#include <algorithm>

#include "base/HostError.h"
#include "base/ViewSize.h"

namespace umbra {

std::vector<std::string> monitor_names(const std::vector<Monitor>& all, const std::vector<std::string>& wanted) {
  std::vector<std::string> names;
  for (const std::string& w : wanted) {
    const Monitor* found = nullptr;
    for (const Monitor& m : all)
      if (m.name == w) found = &m;
    // An index is tried only when no name matched, so a monitor called "1" wins over index 1. Five
    // digits at most keep stoul from overflowing.
    if (!found && !w.empty() && w.size() < 6 && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const size_t index = std::stoul(w);
      if (index < all.size()) found = &all[index];
    }
    if (!found) {
      std::string list;
      for (size_t i = 0; i < all.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i) + " " + all[i].name;
      throw usage_error("no monitor \"" + w + "\"; the monitors are: " + list);
    }
    // "0" and that monitor's own name give one entry.
    if (std::find(names.begin(), names.end(), found->name) == names.end()) names.push_back(found->name);
  }
  return names;
}

std::vector<Monitor> covered_monitors(const std::vector<Monitor>& all, const std::vector<std::string>& names,
                                      std::vector<std::string>* skipped) {
  std::vector<Monitor> covered;
  for (const Monitor& m : all) {
    // No names means no filter. The result keeps the order of `all`, and a name not found there is
    // passed over silently.
    if (!names.empty() && std::find(names.begin(), names.end(), m.name) == names.end()) continue;
    if (m.width < 1 || m.height < 1 || m.width > kMaxViewSide || m.height > kMaxViewSide) {
      if (skipped)
        skipped->push_back("monitor " + m.name + " is " + std::to_string(m.width) + "x" + std::to_string(m.height) +
                           "; skipped (a view is 1 to " + std::to_string(kMaxViewSide) + " pixels a side)");
      continue;
    }
    covered.push_back(m);
  }
  return covered;
}

}  // namespace umbra
