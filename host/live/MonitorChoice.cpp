/*
 * Narrows the listed monitors to those a run covers, in two stages: automatic monitors that a set
 * one overlaps go first, then names and sizes are checked against what is left. monitor_names and
 * covered_monitors both filter through prefer_set_monitors, so a number counts places in the kept
 * list, and a name resolved by the one is found by the other as long as the layout is the same.
 * Nothing is remembered between calls.
 */
#include "live/MonitorChoice.h"

#include <algorithm>

#include "base/HostError.h"
#include "base/ViewSize.h"

namespace umbra {

namespace {

bool overlap(const Monitor& a, const Monitor& b) {
  // Summed in 64 bits, so x + width cannot overflow. Monitors that only touch do not overlap: 0 to
  // 1920 beside 1920 to 3840 gives left == right.
  const int64 left = std::max<int64>(a.x, b.x), right = std::min<int64>(int64{a.x} + a.width, int64{b.x} + b.width);
  const int64 top = std::max<int64>(a.y, b.y), bottom = std::min<int64>(int64{a.y} + a.height, int64{b.y} + b.height);
  return left < right && top < bottom;
}

}  // namespace

std::vector<Monitor> prefer_set_monitors(const std::vector<Monitor>& all, std::vector<std::string>* leftOut) {
  std::vector<Monitor> kept;
  for (const Monitor& m : all) {
    std::vector<std::string> over;
    // A set monitor is not tested, so two set ones that overlap each other both stay.
    if (m.automatic)
      for (const Monitor& set : all)
        if (!set.automatic && overlap(m, set)) over.push_back(set.name);
    if (over.empty()) {
      kept.push_back(m);
      continue;
    }
    if (!leftOut) continue;
    std::string names;
    // Three names read "A, B and C", two read "A and B".
    for (size_t i = 0; i < over.size(); ++i) names += (i == 0 ? "" : i + 1 == over.size() ? " and " : ", ") + over[i];
    leftOut->push_back("monitor " + m.name + " " + monitor_area(m) + " is left out: " + names +
                       ", set with xrandr --setmonitor, overlap" + (over.size() == 1 ? "s" : "") + " it");
  }
  return kept;
}

std::vector<std::string> monitor_names(const std::vector<Monitor>& listed, const std::vector<std::string>& wanted) {
  const std::vector<Monitor> all = prefer_set_monitors(listed);
  std::vector<std::string> names;
  for (const std::string& w : wanted) {
    const Monitor* found = nullptr;
    for (const Monitor& m : all)
      if (m.name == w) found = &m;
    // Tried only after the names, so a monitor called "1" wins over the one at index 1. At most
    // five digits keeps std::stoul from throwing out of range.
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
    // Compared once resolved, so "0" and the name of monitor 0 give one entry.
    if (std::find(names.begin(), names.end(), found->name) == names.end()) names.push_back(found->name);
  }
  return names;
}

std::vector<Monitor> covered_monitors(const std::vector<Monitor>& listed, const std::vector<std::string>& names,
                                      std::vector<std::string>* skipped) {
  std::vector<Monitor> covered;
  std::vector<std::string> leftOut;
  const std::vector<Monitor> all = prefer_set_monitors(listed, &leftOut);
  // A monitor left out cannot be named (monitor_names knows it not).
  if (skipped && names.empty()) skipped->insert(skipped->end(), leftOut.begin(), leftOut.end());
  for (const Monitor& m : all) {
    // Comes before the size check, so a monitor passed over by name adds no line about its size.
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
