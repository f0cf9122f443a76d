/*
 * Declares the run, config and panel subcommands on the caller's parser and starts whichever was
 * parsed. The constructor binds options to fields of this object, so it must neither move nor die
 * before the parse. Some values, such as sizes and the window id, are first kept as text; Run
 * converts them and fills the options structs before calling the command, so a bad size ends in a
 * usage error before anything starts.
 */
#include "cli/LiveCommandLine.h"

#include <CLI/CLI.hpp>

#include "live/x11/ForeignWindow.h"
#include "base/HostError.h"

namespace umbra {

const char* const kRunUsage =
    "umbra run MODULE [--fullscreen] [--preview] [--window-id ID] [--size WxH] [--set KEY=VALUE]...\n"
    "                 [--screen FILE]\n"
    "       umbra run --random [--switch-after SECONDS] [--fullscreen] [--preview] [--window-id ID]\n"
    "                 [--size WxH] [--screen FILE]";
const char* const kConfigUsage = "umbra config MODULE [--size WxH]";
const char* const kPanelUsage = "umbra panel MODULE -o FILE.png [--size WxH]";

LiveCommandLine::LiveCommandLine(CLI::App& app) {
  fRun = app.add_subcommand("run", "show a module on screen: in a window, full screen, or in another window");
  // Not marked as required, because --random runs without a module; the parser itself does not
  // insist on one of the two.
  fRun->add_option("MODULE", fRunOptions.module, "module name, or path to a plug-in file");
  fRun->add_flag("--random", fRunOptions.random,
                 "every randomizable module, one after another in random order (default off)");
  fRun->add_option("--switch-after", fRunOptions.switchAfter, "seconds each module runs with --random (default 300)");
  fRun->add_flag("--fullscreen", fRunOptions.fullscreen,
                 "a real screen saver: full screen, ended by any key, button or move of the pointer "
                 "(default off)");
  fRun->add_flag("--preview", fRunOptions.preview,
                 "run with the preview flag on a 160x120 view, shown scaled up (default off)");
  fRun->add_option("--window-id", fWindowId,
                   "draw into this existing X11 window, for embedding (default: a window of its own)");
  fRun->add_option("--size", fRunSize, "window size WxH (default 640x480)");
  // One value per --set, so in "--set a=1 NAME" the word NAME is still free to be the module.
  fRun->add_option("--set", fRunOptions.sets,
                   "KEY=VALUE or KEY:TYPE=VALUE for this run only; repeatable (default: none)")
      ->allow_extra_args(false);
  fRun->add_option("--screen", fScreen,
                   "PNG picture the view starts showing when the desktop cannot be captured "
                   "(default: a built-in picture)");

  fConfig = app.add_subcommand("config", "a module's configuration panel beside a live preview");
  fConfig->add_option("MODULE", fConfigOptions.module, "module name, or path to a plug-in file")->required();
  fConfig->add_option("--size", fConfigSize, "panel size WxH (default 360x240)");

  fPanel = app.add_subcommand("panel", "draw a module's configuration panel into a PNG picture");
  fPanel->add_option("MODULE", fPanelOptions.module, "module name, or path to a plug-in file")->required();
  fPanel->add_option("-o,--output", fOut, "the PNG file to write")->required();
  fPanel->add_option("--size", fPanelSize, "panel size WxH (default 360x240)");
}

const char* LiveCommandLine::Usage() const {
  if (fRun->parsed()) return kRunUsage;
  if (fConfig->parsed()) return kConfigUsage;
  if (fPanel->parsed()) return kPanelUsage;
  return nullptr;
}

bool LiveCommandLine::Given() const { return fRun->parsed() || fConfig->parsed() || fPanel->parsed(); }

int LiveCommandLine::Run() {
  if (fRun->parsed()) {
    // Counts occurrences instead of looking at the value, so even giving the default explicitly is
    // refused without --random.
    if (fRun->get_option("--switch-after")->count() > 0 && !fRunOptions.random)
      throw usage_error("--switch-after is for --random runs");
    // Parsed whether or not --size was given, so fRunSize must hold a valid size from the start:
    // an empty text is a usage error.
    fRunOptions.size = parse_view_size(fRunSize);
    if (fWindowId) fRunOptions.windowId = parse_window_id(*fWindowId);
    if (fScreen) fRunOptions.screen = *fScreen;
    return run_command(fRunOptions);
  }
  if (fConfig->parsed()) {
    // Empty stands for "not given" and leaves the size already in the options untouched; the panel
    // command below does the same.
    if (!fConfigSize.empty()) fConfigOptions.size = parse_view_size(fConfigSize);
    return config_command(fConfigOptions);
  }
  if (fPanel->parsed()) {
    if (!fPanelSize.empty()) fPanelOptions.size = parse_view_size(fPanelSize);
    fPanelOptions.out = fOut;
    return panel_command(fPanelOptions);
  }
  // Reached when none of the three was parsed; Given tells a caller beforehand.
  throw usage_error("no command given");
}

}  // namespace umbra
