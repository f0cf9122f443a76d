#include "live/RealTimeRun.h"

#include <signal.h>

#include <algorithm>

#include "Screen.h"
#include "base/TerminationSignals.h"
#include "private/HostHooks.h"
#include "run/ScreenPicture.h"
#include "run/TickSchedule.h"

namespace umbra {

void RealTimeRun::SyncWindow::Sync() {
  fRun->fPending = true;
  fRun->ShowIfDue();
  // The module draws on.
  fRun->MakeWritable();
}

RealTimeRun::RealTimeRun(const RealTimeRunSetup& setup)
    : fSetup(setup),
      fClock([this](bigtime_t wait, bool snoozing) {
        // A module that waits in its Draw (a transition between its steps)
        // has its drawing so far shown, as a render samples it.
        if (snoozing) fPending = true;
        Service(wait);
        MakeWritable();
      }),
      fWindow(this) {
  const double rate = std::clamp(fSetup.display->RefreshRate(), 1.0, 1000.0);
  fFrameInterval = static_cast<bigtime_t>(1000000.0 / rate);
  if (fSetup.preview) {
    // The given picture itself, not a copy: it lives as long as the run.
    if (!fSetup.screen) fBuiltinScreen = std::make_unique<Canvas>(preview_screen_picture(nullptr));
    fPreviewScreen = fSetup.screen ? fSetup.screen : fBuiltinScreen.get();
  }
  int32 x = 0, y = 0;
  if (fSetup.display->PointerPosition(&x, &y)) fPointer.Start(x, y);
  set_clock(&fClock);
  // A standard output nobody reads any more (`| head -1`) must not end the
  // run, nor the program on its way out after it: writes to it fail and
  // say so instead.
  signal(SIGPIPE, SIG_IGN);
}

RealTimeRun::~RealTimeRun() {
  set_screen_picture(nullptr);
  set_clock(nullptr);
}

std::unique_ptr<SaverView> RealTimeRun::MakeView(ViewSize size) {
  std::unique_ptr<SaverView> view;
  // A full-size view draws in the display's own memory where it has some
  // for it, so that a picture goes out with no copy.
  pixel_t* const storage = fPreviewScreen ? nullptr : fSetup.display->SharedPixels(size);
  fSharedView = storage != nullptr;
  fShownShared = false;
  if (fPreviewScreen) {
    view = std::make_unique<SaverView>(size.width, size.height, *fPreviewScreen);
    set_screen_picture(fPreviewScreen);
  } else {
    // The screen of a full-size run is the view itself, as it starts out;
    // the view paints the built-in picture itself, with no copy of its size.
    view = fSetup.screen ? std::make_unique<SaverView>(size.width, size.height, *fSetup.screen, storage)
                         : std::make_unique<SaverView>(size.width, size.height, storage);
    set_screen_picture(&view->canvas());
  }
  ViewHooks::SetWindow(view->view(), &fWindow);
  return view;
}

LiveEnding RealTimeRun::Run(BScreenSaver& saver, bigtime_t limit) {
  // Asked to stop before the start: not even a view is made (a large one
  // takes a while).
  if (TerminationSignals::Requested()) return LiveEnding::kQuit;
  fEnded = false;
  fClock.EndEnding();
  const bigtime_t runStart = LiveClock::Now();
  const bigtime_t deadline = limit > 0 ? runStart + limit : 0;
  // The longest wait between two looks at the display while nothing is due:
  // short where a signal could otherwise go unseen until it ends.
  const bigtime_t slice = fSetup.display->WakesOnSignals() ? kIdleSlice : LiveClock::kSlice;
  ViewSize size = fSetup.preview ? kPreviewViewSize : fSetup.display->Size();
  for (;;) {
    std::unique_ptr<SaverView> view = MakeView(size);
    fView = view.get();
    fResizedAt = -1;
    view->Start(saver, fSetup.preview);
    fPending = true;
    ShowIfDue();
    bigtime_t start = LiveClock::Now();
    int32 frame = 0;
    bool resize = false;
    for (;;) {
      // Until the next Draw is due, look after the display. Signals and
      // input are read before any deadline is acted on, also when it has
      // passed already (a Draw or a start that took longer than the run
      // may last): else a run could end on time again and again, unheard.
      for (;;) {
        bigtime_t now = LiveClock::Now();
        // A Draw due before the next picture goes out runs at once, after
        // the one before it: nobody sees them apart, and a module of short
        // ticks wakes the process once a picture instead of once a tick.
        // The ticks keep their times, so it runs ahead by less than a picture.
        const bigtime_t due = start < fLastShown + fFrameInterval ? std::min(start, now) : start;
        bigtime_t wait = std::clamp<bigtime_t>(due - now, 0, slice);
        if (deadline > 0) wait = std::min(wait, std::max<bigtime_t>(0, deadline - now));
        if (fResizedAt >= 0) wait = std::min(wait, std::max<bigtime_t>(0, fResizedAt + kResizeSettle - now));
        Service(wait);
        if (fEnded) break;
        now = LiveClock::Now();
        if (deadline > 0 && now >= deadline) {
          End(LiveEnding::kTimeUp);
          break;
        }
        if ((resize = ResizeDue(now))) break;
        if (now >= due) break;
      }
      if (fEnded || resize) break;
      MakeWritable();
      view->Draw(saver, frame);
      frame = frame == INT32_MAX ? 0 : frame + 1;
      fPending = true;
      ShowIfDue();
      start = next_draw_start(start, LiveClock::Now(), saver.TickSize());
    }
    MakeWritable();
    view->Stop(saver);
    fView = nullptr;
    // Its memory is the display's again once the next view asks for some.
    view.reset();
    if (fEnded || !resize) break;
    size = fSetup.display->Size();
  }
  set_screen_picture(nullptr);
  return fEnding;
}

bool RealTimeRun::ResizeDue(bigtime_t now) const {
  if (fSetup.preview || fResizedAt < 0 || now - fResizedAt < kResizeSettle || !fView) return false;
  const ViewSize size = fSetup.display->Size();
  return size.width != fView->canvas().width() || size.height != fView->canvas().height();
}

void RealTimeRun::Service(bigtime_t wait) {
  if (TerminationSignals::Requested()) End(LiveEnding::kQuit);
  ShowIfDue();
  if (fPending && fView) wait = std::min(wait, std::max<bigtime_t>(0, fLastShown + fFrameInterval - LiveClock::Now()));
  if (fEnded) wait = 0;
  DisplayEvents events;
  fSetup.display->Pump(wait, &events);
  Handle(events);
  if (TerminationSignals::Requested()) End(LiveEnding::kQuit);
  ShowIfDue();
}

void RealTimeRun::Handle(const DisplayEvents& events) {
  bool input = events.key || events.next;
  const bool next = events.next && fSetup.switchable;
  if (events.pointer) {
    if (!fSetup.endOnInput) {
      input = true;
    } else if (fPointer.Beyond(events.pointerX, events.pointerY)) {
      input = true;
    }
  }
  if (input) fClock.NoteUserInput();
  if (events.quit || (input && fSetup.endOnInput)) End(LiveEnding::kQuit);
  if (next) End(LiveEnding::kNext);
  if (events.resized) fResizedAt = LiveClock::Now();
  if (events.resized || events.redraw) fPending = true;
}

void RealTimeRun::End(LiveEnding ending) {
  if (fEnded) {
    // A quit outweighs a switch asked for before it.
    if (ending == LiveEnding::kQuit) fEnding = ending;
    return;
  }
  fEnded = true;
  fEnding = ending;
  // Long transitions see this as input and stop early; snoozes return at once.
  fClock.BeginEnding();
}

void RealTimeRun::ShowIfDue() {
  // The picture of a run that is ending is no longer anybody's business.
  if (!fPending || !fView || fEnded) return;
  const bigtime_t now = LiveClock::Now();
  if (now - fLastShown < fFrameInterval) return;
  fLastShown = now;
  Present();
}

void RealTimeRun::Present() {
  fPending = false;
  Canvas& view = fView->canvas();
  Canvas& shown = fSetup.frame ? fSetup.frame(view) : view;
  // The display sends what the canvas marked since the last time; the
  // marks then start afresh.
  fSetup.display->Show(shown, [this] { return Interrupted(); });
  fShownShared = fSharedView;
  // Once each: a canvas counts its clears (a whole fill's record of what
  // was written since lasts so many), and each clear passes its marks.
  shown.ClearChanges();
  if (&shown != &view) view.ClearChanges();
}

void RealTimeRun::MakeWritable() {
  if (!fShownShared || !fView) return;
  fShownShared = false;
  pixel_t* const pixels = fSetup.display->WritablePixels();
  Canvas& canvas = fView->canvas();
  if (pixels != nullptr && pixels != canvas.pixels()) canvas.MoveStorage(pixels);
}

bool RealTimeRun::Interrupted() {
  if (TerminationSignals::Requested()) End(LiveEnding::kQuit);
  if (!fEnded && LiveClock::Now() - fLastPeek >= LiveClock::kPollInterval) {
    // Events only: the picture is on its way out already.
    DisplayEvents events;
    fSetup.display->Pump(0, &events);
    Handle(events);
    fLastPeek = LiveClock::Now();
  }
  return fEnded;
}

}  // namespace umbra
