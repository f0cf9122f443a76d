#include <cstdio>
#include <memory>
#include <optional>

#include "base/AtomicFile.h"
#include "commands/Command.h"
#include "commands/OfflineOptions.h"
#include "base/HostError.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "run/OfflineRun.h"
#include "plugin/Plugin.h"
#include "output/PngFile.h"
#include "settings/RecordFormat.h"
#include "commands/RunRecord.h"
#include "Trace.h"
#include "private/HostHooks.h"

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

struct TraceOptions : OfflineOptions {
  int32 frames = 3;
  bool save = false;
  std::optional<std::filesystem::path> png;
};

// The draw-call log on standard output.
int trace_command(const TraceOptions& options) {
  LoadedModule module = load_module(options.module, RecordBase::kEmpty, options.sets);
  const OfflineScene scene(options);
  std::unique_ptr<AtomicFile> png;
  if (options.png) png = std::make_unique<AtomicFile>(*options.png);

  OfflineRun run(scene.setup());

  bool pngWritten = true;
  {
    TraceToStdout tracing;
    ModuleInstance instance(*module.plugin, std::move(module.record), options.seed);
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

class TraceCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    fOffline.Declare(options, &fOptions);
    options.Number("--frames", &fOptions.frames, "Draw calls (default 3)", 0, 10000000);
    options.Flag("--save", &fOptions.save, "log SaveState's fields and SupplyInfo's after stop (default off)");
    options.Text("--png", &fPng, "write the view after the last Draw to this PNG (default: none)");
  }
  int Run() override {
    fOffline.Finish(&fOptions);
    if (fPng) fOptions.png = *fPng;
    return trace_command(fOptions);
  }

 private:
  OfflineArguments fOffline;
  TraceOptions fOptions;
  std::optional<std::string> fPng;
};

}  // namespace

extern const CommandSpec kTraceCommand{
    "trace", "run a module on the virtual clock and log every call",
    "umbra trace MODULE [--size WxH] [--frames N] [--seed S] [--preview] [--set KEY=VALUE]...\n"
    "                   [--input-at S]... [--save] [--screen FILE] [--png FILE]",
    true, make_command<TraceCommand>, /*keepsModuleOutput=*/true};

}  // namespace umbra
