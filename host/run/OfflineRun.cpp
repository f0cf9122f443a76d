/*
 * Ties a virtual clock, a screen picture and a view together for one module run. The constructor
 * installs clock and screen through the host hooks, Run alternates between moving the clock and
 * drawing, and the destructor withdraws both before the members they point to are destroyed.
 */
#include "run/OfflineRun.h"

#include "Screen.h"
#include "private/HostHooks.h"
#include "run/ScreenPicture.h"
#include "run/TickSchedule.h"

namespace umbra {

OfflineRun::OfflineRun(const OfflineRunSetup& setup) : fPreview(setup.preview) {
  for (bigtime_t t : setup.inputs) fClock.AddInput(t);
  if (setup.seed) fClock.SetCalendarSeconds(*setup.seed);
  set_clock(&fClock);
  const int32 w = setup.size.width, h = setup.size.height;
  if (fPreview) {
    fPreviewScreen = std::make_unique<Canvas>(preview_screen_picture(setup.screen));
    fView = std::make_unique<SaverView>(w, h, *fPreviewScreen);
    set_screen_picture(fPreviewScreen.get());
  } else if (setup.screen) {
    fView = std::make_unique<SaverView>(w, h, *setup.screen);
    set_screen_picture(&fView->canvas());
  } else {
    fView = std::make_unique<SaverView>(w, h);
    set_screen_picture(&fView->canvas());
  }
}

OfflineRun::~OfflineRun() {
  set_screen_picture(nullptr);
  set_clock(nullptr);
}

int32 OfflineRun::Run(BScreenSaver& saver, const std::function<bool(int32)>& more) {
  // StartSaver may snooze, so the first start is read after it: a 5000 µs snooze puts Draw 0 at
  // 5000.
  fView->Start(saver, fPreview);
  bigtime_t start = fClock.Now();
  int32 draws = 0;
  while (more(draws)) {
    // Inputs due by this Draw's start are reached before it begins.
    fClock.AdvanceTo(start);
    // Advancing runs the clock's observer, which may have changed the answer.
    if (!more(draws)) break;
    fView->Draw(saver, draws);
    ++draws;
    // With a start of 0 and a tick of 50000, a Draw that snoozes 70000 is followed at 70000, a
    // shorter one at 50000.
    start = next_draw_start(start, fClock.Now(), saver.TickSize());
  }
  return draws;
}

void OfflineRun::Stop(BScreenSaver& saver) { fView->Stop(saver); }

}  // namespace umbra
