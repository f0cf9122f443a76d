#include <cstdio>
#include <memory>
#include <optional>

#include "base/AtomicFile.h"
#include "commands/Commands.h"
#include "base/HostError.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "run/OfflineRun.h"
#include "plugin/Plugin.h"
#include "output/PngFile.h"
#include "settings/RecordFormat.h"
#include "commands/RunRecord.h"
#include "Trace.h"

namespace umbra {

namespace {

// The log goes to standard output through the same stream as the module's
// own printf, so the two interleave in the order they happened.
class TraceToStdout {
 public:
  TraceToStdout() { trace::set_output(stdout); }
  ~TraceToStdout() { trace::set_output(nullptr); }
  TraceToStdout(const TraceToStdout&) = delete;
  TraceToStdout& operator=(const TraceToStdout&) = delete;
};

}  // namespace

int trace_command(const TraceOptions& options) {
  const ModuleFile file = find_module(options.module);
  const std::unique_ptr<Plugin> plugin = Plugin::Load(file.file, file.name);
  const BMessage defaults = default_record(*plugin);
  BMessage record = build_run_record(*plugin, RecordBase::kEmpty, defaults, options.sets);
  std::optional<Canvas> screen;
  if (options.screen) screen.emplace(read_png(*options.screen));
  std::unique_ptr<AtomicFile> png;
  if (options.png) png = std::make_unique<AtomicFile>(*options.png);

  OfflineRunSetup setup;
  setup.size = options.size;
  setup.preview = options.preview;
  setup.screen = screen ? &*screen : nullptr;
  setup.inputs = options.inputs;
  setup.seed = options.seed;
  OfflineRun run(setup);

  bool pngWritten = true;
  {
    TraceToStdout tracing;
    ModuleInstance instance(*plugin, std::move(record), options.seed);
    run.Run(instance.saver(), [&](int32 draws) { return draws < options.frames; });
    if (png) pngWritten = write_png(png->stream(), run.view().canvas());
    run.Stop(instance.saver());
    const BMessage saved = instance.Save();
    if (options.save) {
      for (const std::string& line : format_record(saved)) trace::line("field %s", line.c_str());
      for (const std::string& line : format_record(instance.Info())) trace::line("info %s", line.c_str());
    }
  }
  const bool traceWritten = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (png) {
    if (!pngWritten) throw png->Failure("PNG encoding failed");
    png->Commit();
  }
  if (!traceWritten) throw failure("cannot write the trace to standard output");
  return 0;
}

}  // namespace umbra
