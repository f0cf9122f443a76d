// The subcommands of `umbra`, each with the options it was given.
//
// Each returns the exit status, or throws a HostError: status 2 for usage
// errors (nothing has run or been written then), 1 for everything else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SupportDefs.h"
#include "base/ViewSize.h"

namespace umbra {

// What trace and render share: a module on a view on the virtual clock.
struct OfflineOptions {
  std::string module;
  ViewSize size;
  std::optional<uint32> seed;
  bool preview = false;
  std::vector<std::string> sets;
  std::vector<bigtime_t> inputs;  // µs of virtual time
  std::optional<std::filesystem::path> screen;
};

struct TraceOptions : OfflineOptions {
  int32 frames = 3;
  bool save = false;
  std::optional<std::filesystem::path> png;
};

struct RenderOptions : OfflineOptions {
  std::filesystem::path out;
  int64 frames = 0;  // output frames
  double fps = 30;
  // A frame folder that holds other files gets the frames among them
  // instead of being refused.
  bool force = false;
};

// `umbra list`: every module found, its file, and whether it declares
// itself randomizable.
int list_command();
// `umbra trace`: the draw-call log on standard output.
int trace_command(const TraceOptions& options);
// `umbra render`: frames sampled on the virtual clock into a file or folder.
int render_command(const RenderOptions& options);
// `umbra settings MODULE [--set KEY=VALUE]... | [--reset]`: the module's
// record as the store keeps it (its defaults where it keeps none), one
// field a line; --set changes the stored record (typed like --set of a run),
// --reset deletes it.
int settings_command(const std::string& module, const std::vector<std::string>& sets, bool reset);

}  // namespace umbra
