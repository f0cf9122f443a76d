// A module on screen in real time: the live counterpart of OfflineRun.
//
// Draw follows the tick schedule on the real clock, sleeping in between (no
// busy waiting); the picture goes to the display when the module Syncs,
// after each Draw and while it waits, at most at the display's rate; where
// the display has memory of its own for it (LiveDisplay::SharedPixels), the
// view is drawn there and nothing is copied on the way. Input,
// window closing and termination signals are seen as they come, also inside
// a long Draw (through snooze and idle_time). A resized window ends the run
// on the old view and starts one on a view of the new size.
#pragma once

#include <functional>
#include <memory>

#include "Canvas.h"
#include "ScreenSaver.h"
#include "Window.h"
#include "base/ViewSize.h"
#include "live/LiveClock.h"
#include "live/LiveDisplay.h"
#include "live/PointerSlack.h"
#include "run/SaverView.h"

namespace umbra {

// The view of a preview run, shown scaled up.
constexpr ViewSize kPreviewViewSize{160, 120};

struct RealTimeRunSetup {
  LiveDisplay* display = nullptr;
  bool preview = false;
  // A screen saver: any key, button or move of the pointer beyond the
  // slack (live/PointerSlack.h) ends the run.
  bool endOnInput = false;
  // n ends the run with kNext (a random run's next module); else n is a key
  // like any other.
  bool switchable = false;
  // "The screen": the desktop captured before the window appeared, or the
  // --screen picture; nullptr for the built-in picture.
  const Canvas* screen = nullptr;
  // What the display shows of the view; the view itself when empty. Its
  // changes are cleared once shown, as the view's are.
  std::function<Canvas&(Canvas& view)> frame;
};

enum class LiveEnding {
  kQuit,    // Esc, q, the window closed, a termination signal, or input in full screen
  kNext,    // n: the next module, please
  kTimeUp,  // the run's time limit passed
};

class RealTimeRun {
 public:
  // Installs the live clock and ignores SIGPIPE from here on; the display
  // must outlive the run.
  explicit RealTimeRun(const RealTimeRunSetup& setup);
  // Puts the real clock back and withdraws the screen picture.
  ~RealTimeRun();
  RealTimeRun(const RealTimeRun&) = delete;
  RealTimeRun& operator=(const RealTimeRun&) = delete;

  // StartSaver, Draw 0, 1, 2 … and StopSaver, on as many views as resizing
  // makes, until the run ends; `limit` µs of wall time when more than 0.
  LiveEnding Run(BScreenSaver& saver, bigtime_t limit = 0);

  // A window that keeps its new size this long gets a view of that size.
  static constexpr bigtime_t kResizeSettle = 150000;
  // The longest wait while nothing is due, on a display whose waits end
  // on signals as well as on its events (elsewhere LiveClock::kSlice): a
  // module between rare Draws wakes the process a few times a second, not
  // fifty.
  static constexpr bigtime_t kIdleSlice = 500000;

 private:
  // The window every view of the run lives in: a view's Sync shows the
  // picture.
  class SyncWindow : public BWindow {
   public:
    explicit SyncWindow(RealTimeRun* run) : BWindow(BRect(0, 0, 0, 0)), fRun(run) {}
    void Sync() override;

   private:
    RealTimeRun* fRun;
  };

  void Service(bigtime_t wait);
  void Handle(const DisplayEvents& events);
  void End(LiveEnding ending);
  bool Ended() const { return fEnded; }
  bool ResizeDue(bigtime_t now) const;
  void Present();
  // Asked while a large picture goes out: reads signals and (now and then)
  // the display's events; true once the run is ending.
  bool Interrupted();
  void ShowIfDue();
  // Before the module (or the host for it) writes the view again: waits
  // until the display has read the picture last shown from the view's own
  // memory, when the view is in the display's memory.
  void MakeWritable();
  std::unique_ptr<SaverView> MakeView(ViewSize size);

  RealTimeRunSetup fSetup;
  LiveClock fClock;
  SyncWindow fWindow;
  const Canvas* fPreviewScreen = nullptr;   // a preview's screen, apart from its view
  std::unique_ptr<Canvas> fBuiltinScreen;   // that screen when the run is given none
  SaverView* fView = nullptr;               // the view now running
  bigtime_t fFrameInterval;
  bigtime_t fLastShown = 0;
  bigtime_t fLastPeek = 0;                  // when Interrupted last took the display's events
  bool fPending = false;                    // the view changed since it was last shown
  bool fSharedView = false;                 // the view's pixels are the display's memory
  bool fShownShared = false;                // shown from there since last made writable
  bool fEnded = false;
  LiveEnding fEnding = LiveEnding::kQuit;
  bigtime_t fResizedAt = -1;
  PointerSlack fPointer;
};

}  // namespace umbra
