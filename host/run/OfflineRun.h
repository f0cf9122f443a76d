// A run of a module on the virtual clock, for `umbra trace` and `umbra render`:
// the same output on every machine for the same seed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Canvas.h"
#include "ScreenSaver.h"
#include "base/ViewSize.h"
#include "run/SaverView.h"
#include "run/VirtualClock.h"

namespace umbra {

struct OfflineRunSetup {
  ViewSize size;
  bool preview = false;
  // The --screen picture, or nullptr for the built-in one.
  const Canvas* screen = nullptr;
  // Simulated user inputs, in microseconds of virtual time.
  std::vector<bigtime_t> inputs;
  // With a seed the calendar time modules seed from at construction is the
  // seed too, so that what a module draws there also repeats.
  std::optional<uint32> seed;
};

class OfflineRun {
 public:
  // Installs the virtual clock and the screen: in a full-screen run the
  // screen is the view itself; in a preview it is a separate picture (the
  // --screen picture at its own size, else a built-in 640 x 480 one), which
  // the view starts out showing scaled.
  explicit OfflineRun(const OfflineRunSetup& setup);
  // Puts the real clock back and withdraws the screen picture.
  ~OfflineRun();
  OfflineRun(const OfflineRun&) = delete;
  OfflineRun& operator=(const OfflineRun&) = delete;

  VirtualClock& clock() { return fClock; }
  SaverView& view() { return *fView; }

  // StartSaver at time 0, then Draw 0, 1, 2 … on the tick schedule for as
  // long as more(draws made so far) holds. more() is asked before each Draw
  // and again once the clock has reached that Draw's start, so a caller that
  // watches the clock can end the run there. Returns the number of Draws.
  int32 Run(BScreenSaver& saver, const std::function<bool(int32)>& more);
  // StopSaver.
  void Stop(BScreenSaver& saver);

 private:
  bool fPreview;
  VirtualClock fClock;
  std::unique_ptr<Canvas> fPreviewScreen;
  std::unique_ptr<SaverView> fView;
};

}  // namespace umbra
