/*
 * Turns the options shared by the offline commands into a run setup, in three steps. Declare binds
 * them to the parse, Finish converts the ones held as text once the parse is done, and
 * OfflineScene reads the picture and fills the setup.
 */
#include "commands/OfflineOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/HostError.h"
#include "output/PngFile.h"

namespace umbra {

namespace {

// Bounds that keep virtual time far from overflowing.
constexpr double kMaxInputSeconds = 1e6;

// "S" seconds, rounded to the nearest microsecond.
bigtime_t parse_input_time(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long double seconds = std::strtold(text.c_str(), &end);
  // Empty text needs its own test, since *end is then the terminator as after a full parse. The
  // isfinite test catches NaN, which passes both range comparisons.
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kMaxInputSeconds)
    throw usage_error("bad --input-at \"" + text + "\": expected seconds from 0 to 1000000");
  // "1.5" becomes 1500000, and the largest input, 1000000 seconds, becomes 10^12, well within 64
  // bits.
  return static_cast<bigtime_t>(std::llroundl(seconds * 1000000.0L));
}

}  // namespace

OfflineScene::OfflineScene(const OfflineOptions& options) {
  if (options.screen)
    fScreen.emplace(*options.screen == "-" ? read_png(stdin, "standard input") : read_png(*options.screen));
  fSetup.size = options.size;
  fSetup.preview = options.preview;
  // Points into this object, so the scene has to stay in place for as long as its setup is used.
  fSetup.screen = fScreen ? &*fScreen : nullptr;
  fSetup.inputs = options.inputs;
  fSetup.seed = options.seed;
}

void OfflineArguments::Declare(OptionList& options, OfflineOptions* into) {
  options.Argument("MODULE", &into->module, "module name, or path to a plug-in file", true);
  options.Text("--size", &fSize, "view size WxH (default 640x480)");
  options.Number("--seed", &into->seed,
                 "call srandom(S) right after the module is built (default: none, the module seeds from the "
                 "clock)");
  options.Flag("--preview", &into->preview, "run with the preview flag (default off)");
  options.Texts("--set", &into->sets, "KEY=VALUE or KEY:TYPE=VALUE; repeatable (default: none)");
  options.Texts("--input-at", &fInputs, "simulated user input at S seconds; repeatable (default: none, idle throughout)");
  options.Text("--screen", &fScreen,
               "PNG picture the view starts showing; - reads it from standard input (default: a built-in "
               "desktop picture)");
}

void OfflineArguments::Finish(OfflineOptions* into) const {
  into->size = parse_view_size(fSize);
  // Times are appended to the list, so Finish is meant to be called once per parse.
  for (const std::string& input : fInputs) into->inputs.push_back(parse_input_time(input));
  if (fScreen) into->screen = *fScreen;
}

}  // namespace umbra
