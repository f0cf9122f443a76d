#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "commands/Commands.h"
#include "base/HostError.h"
#include "cli/GalleryCommandLine.h"
#include "cli/LiveCommandLine.h"
#include "base/ViewSize.h"

namespace umbra {

namespace {

constexpr const char* kListUsage = "umbra list";
constexpr const char* kTraceUsage =
    "umbra trace MODULE [--size WxH] [--frames N] [--seed S] [--preview] [--set KEY=VALUE]...\n"
    "                   [--input-at S]... [--save] [--screen FILE] [--png FILE]";
constexpr const char* kRenderUsage =
    "umbra render MODULE -o OUT [--size WxH] [--seconds S | --frames N] [--fps F] [--seed S]\n"
    "                   [--preview] [--set KEY=VALUE]... [--screen FILE] [--input-at S]...";
constexpr const char* kSettingsUsage = "umbra settings MODULE [--set KEY=VALUE]... [--reset]";

// A render without --seconds or --frames.
constexpr double kDefaultSeconds = 5.0;
// Bounds that keep virtual time and frame numbers far from overflowing.
constexpr double kMaxSeconds = 1e6;
constexpr int64 kMaxFrames = 10000000;

// The synopsis of one command (or of all, for nullptr), then where to read more.
void print_usage(const char* only) {
  if (only) {
    const char* name = only + std::strlen("umbra ");
    const size_t length = std::strcspn(name, " ");
    std::fprintf(stderr, "usage: %s\nSee 'umbra %.*s --help'.\n", only, static_cast<int>(length), name);
    return;
  }
  std::fprintf(stderr, "usage: %s\n       %s\n       %s\n       %s\n       %s\n       %s\n       %s\n       %s\nSee 'umbra --help'.\n",
               kListUsage, kTraceUsage, kRenderUsage, kSettingsUsage, kRunUsage, kConfigUsage, kPanelUsage,
               kGalleryUsage);
}

// "S" seconds, rounded to the nearest microsecond.
bigtime_t parse_input_time(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long double seconds = std::strtold(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kMaxSeconds)
    throw usage_error("bad --input-at \"" + text + "\": expected seconds from 0 to 1000000");
  return static_cast<bigtime_t>(std::llroundl(seconds * 1000000.0L));
}

struct Parsed {
  std::string size = "640x480";
  std::vector<std::string> inputs;
  std::optional<uint32> seed;
  std::optional<std::string> screen;
};

// The options trace and render share.
void add_offline_options(CLI::App* command, OfflineOptions* o, Parsed* p) {
  command->add_option("MODULE", o->module, "module name, or path to a plug-in file")->required();
  command->add_option("--size", p->size, "view size WxH (default 640x480)");
  command->add_option("--seed", p->seed,
                      "call srandom(S) right after the module is built (default: none, the module seeds "
                      "from the clock)");
  command->add_flag("--preview", o->preview, "run with the preview flag (default off)");
  command->add_option("--set", o->sets, "KEY=VALUE or KEY:TYPE=VALUE; repeatable (default: none)")
      ->allow_extra_args(false);
  command->add_option("--input-at", p->inputs,
                      "simulated user input at S seconds; repeatable (default: none, idle throughout)")
      ->allow_extra_args(false);
  command->add_option("--screen", p->screen,
                      "PNG picture the view starts showing (default: a built-in desktop picture)");
}

void finish_offline_options(OfflineOptions* o, const Parsed& p) {
  o->size = parse_view_size(p.size);
  o->seed = p.seed;
  for (const std::string& input : p.inputs) o->inputs.push_back(parse_input_time(input));
  if (p.screen) o->screen = *p.screen;
}

}  // namespace

int run_command_line(int argc, char** argv) {
  CLI::App app{"Umbra: animated screen-saver modules, shown on screen, drawn to files or traced call by call.", "umbra"};
  app.require_subcommand(1);
  app.fallthrough(false);

  CLI::App* list = app.add_subcommand("list", "every module found, its file, and whether it is randomizable");

  TraceOptions trace;
  Parsed traceParsed;
  CLI::App* traceCommand = app.add_subcommand("trace", "run a module on the virtual clock and log every call");
  add_offline_options(traceCommand, &trace, &traceParsed);
  traceCommand->add_option("--frames", trace.frames, "Draw calls (default 3)")->check(CLI::Range(0, 10000000));
  traceCommand->add_flag("--save", trace.save,
                         "log SaveState's fields and SupplyInfo's after stop (default off)");
  std::optional<std::string> tracePng;
  traceCommand->add_option("--png", tracePng, "write the view after the last Draw to this PNG (default: none)");

  RenderOptions render;
  Parsed renderParsed;
  CLI::App* renderCommand = app.add_subcommand("render", "draw a module on the virtual clock into pictures");
  add_offline_options(renderCommand, &render, &renderParsed);
  std::string renderOut;
  renderCommand
      ->add_option("-o,--output", renderOut,
                   "OUT: file.png (last frame), file.webp (animation), file.mp4 (H.264 video; odd sides "
                   "padded to even), file.webm (VP9 video) or a folder of PNG frames")
      ->required();
  std::optional<double> seconds;
  std::optional<int64> frames;
  CLI::Option* secondsOption =
      renderCommand->add_option("--seconds", seconds, "length in seconds of virtual time (default 5)");
  CLI::Option* framesOption =
      renderCommand->add_option("--frames", frames, "number of frames instead (default: seconds x fps, rounded up)");
  secondsOption->excludes(framesOption);
  renderCommand->add_option("--fps", render.fps, "frames per second (default 30)");

  std::string settingsModule;
  CLI::App* settingsCommand = app.add_subcommand("settings", "a module's settings, one \"name type value\" a line");
  settingsCommand->add_option("MODULE", settingsModule, "module name, or path to a plug-in file")->required();
  std::vector<std::string> settingsSets;
  bool settingsReset = false;
  settingsCommand->add_option("--set", settingsSets, "store KEY=VALUE or KEY:TYPE=VALUE; repeatable (default: none)")
      ->allow_extra_args(false);
  settingsCommand->add_flag("--reset", settingsReset,
                            "delete the stored record: back to the defaults (default off)");

  LiveCommandLine live(app);
  GalleryCommandLine gallery(app);

  const char* usage = nullptr;
  auto usage_of = [&]() -> const char* {
    if (traceCommand->parsed()) return kTraceUsage;
    if (renderCommand->parsed()) return kRenderUsage;
    if (settingsCommand->parsed()) return kSettingsUsage;
    if (const char* liveUsage = live.Usage()) return liveUsage;
    if (const char* galleryUsage = gallery.Usage()) return galleryUsage;
    if (list->parsed()) return kListUsage;
    return nullptr;
  };

  try {
    if (argc < 2) throw usage_error("no command given");
    if (argv[1][0] != '-') {
      const std::string first = argv[1];
      if (first != "list" && first != "trace" && first != "render" && first != "settings" &&
          first != "run" && first != "config" && first != "panel" && first != "gallery")
        throw usage_error("unknown command \"" + first + "\"");
    }
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
      return app.exit(e);
    } catch (const CLI::ParseError& e) {
      usage = usage_of();
      throw usage_error(e.what());
    }
    usage = usage_of();

    if (*list) return list_command();
    if (*settingsCommand) return settings_command(settingsModule, settingsSets, settingsReset);
    if (live.Given()) return live.Run();
    if (gallery.Given()) return gallery.Run();
    if (*traceCommand) {
      finish_offline_options(&trace, traceParsed);
      if (tracePng) trace.png = *tracePng;
      return trace_command(trace);
    }
    if (*renderCommand) {
      finish_offline_options(&render, renderParsed);
      if (!std::isfinite(render.fps) || render.fps <= 0 || render.fps > 1000)
        throw usage_error("bad --fps: expected more than 0 and at most 1000 frames per second");
      if (frames) {
        if (*frames < 1 || *frames > kMaxFrames)
          throw usage_error("bad --frames: expected 1 to " + std::to_string(kMaxFrames));
        render.frames = *frames;
      } else {
        const double s = seconds.value_or(kDefaultSeconds);
        if (!std::isfinite(s) || s <= 0 || s > kMaxSeconds)
          throw usage_error("bad --seconds: expected more than 0 and at most 1000000");
        const double n = std::ceil(s * render.fps - 1e-9);
        if (n > static_cast<double>(kMaxFrames))
          throw usage_error("too many frames: at most " + std::to_string(kMaxFrames));
        render.frames = std::max<int64>(1, static_cast<int64>(n));
      }
      render.out = renderOut;
      return render_command(render);
    }
    throw usage_error("no command given");
  } catch (const HostError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "umbra: %s\n", e.what());
    if (e.IsUsageError()) print_usage(usage);
    return e.status();
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "umbra: out of memory\n");
    return 1;
  }
}

}  // namespace umbra
