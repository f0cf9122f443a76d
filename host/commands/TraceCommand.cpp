#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/AtomicFile.h"
#include "commands/Commands.h"
#include "base/HostError.h"
#include "base/TerminationSignals.h"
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
  // From before the --png temporary on, a signal ends the trace between two
  // Draws, and the temporary goes.
  TerminationSignals signals;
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
  int pngError = 0;
  {
    TraceToStdout tracing;
    ModuleInstance instance(*plugin, std::move(record), options.seed);
    // A reader that has gone (`| head`) ends the trace too: what is left
    // would be written for nobody.
    run.Run(instance.saver(), [&](int32 draws) {
      return draws < options.frames && !TerminationSignals::Requested() && !std::ferror(stdout);
    });
    if (png) pngWritten = write_png(png->stream(), run.view().canvas(), &pngError);
    run.Stop(instance.saver());
    const BMessage saved = instance.Save();
    if (options.save) {
      for (const std::string& line : format_record(saved)) trace::line("field %s", line.c_str());
      for (const std::string& line : format_record(instance.Info())) trace::line("info %s", line.c_str());
    }
  }
  errno = 0;
  const bool traceWritten = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int traceError = errno;
  TerminationSignals::ThrowIfRequested();
  if (!traceWritten)
    throw failure(std::string("cannot write the trace to standard output") +
                  (traceError ? std::string(": ") + std::strerror(traceError) : std::string()));
  if (png) {
    if (!pngWritten) throw failure("cannot write " + png->target().string() + ": " + std::strerror(pngError));
    png->Commit();
  }
  return 0;
}

}  // namespace umbra
