// Plug-ins tried out in a child process before the host relies on them.
//
// `list`, `run --random` and `gallery` go over every plug-in they find; one
// that crashes, calls exit or hangs must not take the others down with it.
// Each is loaded in a child of its own and made to do what every command
// asks of a module first: the factory on an empty record, SupplyInfo,
// SaveState, its panel (StartConfig, StopConfig), StartSaver and a few Draws
// on a small view on the virtual clock, StopSaver, and its deletion. The
// child tells its parent over a pipe which call it is in and what it found;
// that names the call in a report, but only the child's exit ends a trial
// early, and only the parent's clock judges it hung.
#pragma once

#include <string>
#include <vector>

#include "plugin/ModuleLookup.h"

namespace umbra {

struct ProbeResult {
  ModuleFile module;
  // Empty when the plug-in passed; else the one line why not: the loader's
  // error ("<file>: has no instantiate_screen_saver"), or "<Name> crashed
  // in Draw (Segmentation fault)", "<Name> threw in StartSaver: …",
  // "<Name> exited in instantiate_screen_saver (status 3)", "<Name> hung
  // in Draw (no answer within 5 s)".
  std::string error;
  // What its SupplyInfo said.
  bool randomizable = false;
  // The last lines it wrote to standard error, made safe to print; kept
  // only when it failed (a plug-in that passes is not heard).
  std::vector<std::string> errorOutput;

  bool ok() const { return error.empty(); }
  // `error`, followed by those lines, indented: what a command says of it.
  std::string Report() const;
};

// How long a child has for the whole trial before it counts as hung, on
// this process's clock: $UMBRA_PROBE_TIMEOUT seconds where that is a
// number from 0.05 to 3600, else 5.
double probe_timeout_seconds();

// Tries one plug-in. Standard output is flushed first (the child is a
// copy of this process); the child's standard output goes nowhere, and of
// its standard error only a short tail is kept. The child runs in a
// process group of its own, and whatever is left of that group when the
// trial ends is killed.
ProbeResult probe_module(const ModuleFile& module);

// Tries them all at once, each in a child of its own; the results are in
// the order of `modules`.
std::vector<ProbeResult> probe_modules(const std::vector<ModuleFile>& modules);

}  // namespace umbra
