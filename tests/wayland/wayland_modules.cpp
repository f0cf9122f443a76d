/*
 * Finds a run's module processes by reading its children's command lines, and polls that list
 * until a predicate accepts it. The list is sorted by output name, and the predicate built here
 * for a set of outputs relies on that order.
 */
#include "wayland_modules.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include "host_process.h"

namespace umbra::test {

std::vector<OutputModule> output_modules(pid_t run) {
  std::vector<OutputModule> found;
  for (const pid_t child : children_of(run)) {
    std::istringstream words(process_command_line(child));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    const auto at = std::find(args.begin(), args.end(), "--output");
    const auto file = std::find(args.begin(), args.end(), "run");
    // Children without both words, each with a value after it, are passed over. "run /m/ProbeA.so
    // --output HEADLESS-1" gives module ProbeA on HEADLESS-1.
    if (at == args.end() || at + 1 == args.end() || file == args.end() || file + 1 == args.end()) continue;
    found.push_back(OutputModule{child, *(at + 1), std::filesystem::path(*(file + 1)).stem().string()});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.output < b.output; });
  return found;
}

bool wait_for_modules(pid_t run, const std::function<bool(const std::vector<OutputModule>&)>& good,
                      std::chrono::milliseconds timeout, std::vector<OutputModule>* last) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<OutputModule> now = output_modules(run);
    // Stored before the check, so the caller has the last look after a timeout too.
    if (last) *last = now;
    if (good(now)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::function<bool(const std::vector<OutputModule>&)> one_on_each(std::vector<std::string> outputs) {
  return [outputs = std::move(outputs)](const std::vector<OutputModule>& modules) {
    // Compared by position, so the names must come sorted; a second process on one output makes
    // the sizes differ and fails.
    if (modules.size() != outputs.size()) return false;
    for (size_t i = 0; i < outputs.size(); ++i)
      if (modules[i].output != outputs[i]) return false;
    return true;
  };
}

bool running(pid_t pid) {
  // The state is the field after the name in parentheses.
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The name may hold parentheses itself, so the last one counts: in "12 (a) b) S" the state is S,
  // two places on.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace umbra::test
