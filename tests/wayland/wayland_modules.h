// The module processes of a full-screen run on Wayland, as the kernel lists
// them: each output's is a child of the run, `umbra run FILE --output NAME`,
// drawing on a surface of its own. What a test sees of which module covers
// which output, where a picture alone cannot tell two modules apart.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace umbra::test {

struct OutputModule {
  pid_t pid = -1;
  std::string output;  // the --output it covers
  std::string module;  // the plug-in's file name without ".so"
};

// The run's module processes now, in the order of their outputs' names.
// A process that is ending (its output changed, a random run switched) is
// listed until it has gone.
std::vector<OutputModule> output_modules(pid_t run);

// Waits until `good` holds for the run's module processes; what they were
// at the last look goes to `last`.
bool wait_for_modules(pid_t run, const std::function<bool(const std::vector<OutputModule>&)>& good,
                      std::chrono::milliseconds timeout, std::vector<OutputModule>* last = nullptr);

// One process for each of these outputs, in this order, and no other.
std::function<bool(const std::vector<OutputModule>&)> one_on_each(std::vector<std::string> outputs);

// False once the process has ended (a zombie counts as ended).
bool running(pid_t pid);

}  // namespace umbra::test
