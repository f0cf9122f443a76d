#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "Trace.h"
#include "base/AtomicFile.h"
#include "base/HostError.h"
#include "base/NoClobber.h"
#include "base/ResultOutput.h"
#include "base/TerminationSignals.h"
#include "commands/Command.h"
#include "commands/OfflineOptions.h"
#include "commands/RunRecord.h"
#include "output/PngFile.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"
#include "private/HostHooks.h"
#include "run/OfflineRun.h"
#include "settings/RecordFormat.h"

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
  bool noClobber = false;
};

// The draw-call log on standard output.
int trace_command(const TraceOptions& options) {
  if (options.noClobber && options.png) refuse_existing_output(*options.png);
  // The picture takes standard output; the log and the module's own
  // output go to standard error instead.
  std::optional<ModuleOutputToStderr> logToStderr;
  if (options.png && *options.png == "-") logToStderr.emplace();
  // From before the --png temporary on, a signal ends the trace between two
  // Draws, and the temporary goes.
  TerminationSignals signals;
  LoadedModule module = load_module(options.module, RecordBase::kEmpty, options.sets);
  const OfflineScene scene(options);
  std::unique_ptr<AtomicFile> png;
  if (options.png && *options.png == "-")
    png = std::make_unique<AtomicFile>(AtomicFile::StandardOutput{});
  else if (options.png)
    png = std::make_unique<AtomicFile>(*options.png);

  OfflineRun run(scene.setup());

  bool pngWritten = true;
  int pngError = 0;
  {
    TraceToStdout tracing;
    ModuleInstance instance(*module.plugin, std::move(module.record), options.seed);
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

class TraceCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    fOffline.Declare(options, &fOptions);
    options.Number("--frames", &fOptions.frames, "Draw calls (default 3)", 0, 10000000);
    options.Flag("--save", &fOptions.save, "log SaveState's fields and SupplyInfo's after stop (default off)");
    options.Text("--png", &fPng,
                 "write the view after the last Draw to this PNG; - for standard output, the log then going "
                 "to standard error (default: none)");
    options.Flag("-n,--no-clobber", &fOptions.noClobber,
                 "keep a --png file that is already there and end with status 1 before any work (default: "
                 "overwrite)");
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

extern const CommandInfo kTraceCommand{
    "trace", "run a module on the virtual clock and log every call",
    "umbra trace MODULE [--size WxH] [--frames N] [--seed S] [--preview] [--set KEY=VALUE]...\n"
    "                   [--input-at S]... [--save] [--screen FILE] [--png FILE] [-n]",
    true, make_command<TraceCommand>, /*keepsModuleOutput=*/true};

}  // namespace umbra
