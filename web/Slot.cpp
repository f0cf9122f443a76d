/*
 * Runs one module on a fiber of its own, so that its calls can stop midway and go on later. Resume
 * swaps from the scheduler into the fiber, where Run builds one instance after another and
 * RunInstance draws until a restart is asked for. Yield swaps back, after each Draw or from a
 * snooze inside one; fWake must be set before it, since the scheduler reads it to choose the next
 * resume.
 */
#include "Slot.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "PagePixels.h"
#include "PageTime.h"
#include "settings/RecordFormat.h"
#include "Screen.h"
#include "run/TickSchedule.h"
#include "private/HostHooks.h"

namespace umbra::web {

namespace {

// Room for a module's deepest call: a Draw inside an erase effect inside the
// framework's driver, with their arrays on the stack.
constexpr size_t kStackSize = 1 << 20;
// Where a suspended fiber keeps the locals of its call chain.
constexpr size_t kAsyncifyStackSize = 64 << 10;
constexpr bigtime_t kNever = std::numeric_limits<bigtime_t>::max();

void* allocate_stack(size_t size) {
  void* p = std::aligned_alloc(16, size);
  if (p == nullptr) std::abort();
  return p;
}

}  // namespace

Slot* Slot::sCurrent = nullptr;

Slot::Slot(int32 id, const ModuleEntry& module, int32 width, int32 height, BMessage record)
    : fId(id),
      fModule(module),
      fWidth(width),
      fHeight(height),
      fPending(std::move(record)),
      fStack(allocate_stack(kStackSize)),
      fAsyncifyStack(allocate_stack(kAsyncifyStackSize)) {
  emscripten_fiber_init(&fFiber, &Slot::Entry, this, fStack.get(), kStackSize, fAsyncifyStack.get(),
                        kAsyncifyStackSize);
}

void Slot::Resume(emscripten_fiber_t* scheduler) {
  fScheduler = scheduler;
  sCurrent = this;
  // In a full-screen run the screen a module may capture is its own view.
  set_screen_picture(fView ? &fView->canvas() : nullptr);
  const bigtime_t resumed = page_now();
  emscripten_fiber_swap(scheduler, &fFiber);
  fBusy += page_now() - resumed;
  sCurrent = nullptr;
  set_screen_picture(nullptr);
  ++fVersion;
}

void Slot::Restart(BMessage record) {
  fPending = std::move(record);
  fRestart = true;
  fInputMark = page_now();
  // Only ever moves the wake time earlier: a slot parked at kNever or snoozing becomes due now,
  // while one already overdue keeps its time.
  fWake = std::min(fWake, fInputMark);
}

void Slot::SnoozeUntil(bigtime_t t) {
  ++fSnoozes;
  fWake = t;
  Yield();
}

const uint8* Slot::Pixels() {
  if (!fView) return nullptr;
  page_pixels(std::as_const(*fView).canvas(), &fPagePixels);
  return fPagePixels.data();
}

void Slot::Entry(void* slot) { static_cast<Slot*>(slot)->Run(); }

void Slot::Run() {
  for (;;) RunInstance();
}

void Slot::RunInstance() {
  fRestart = false;
  fRecord = std::make_unique<BMessage>(std::move(fPending));
  fPending = BMessage();
  fView.reset();
  fView = std::make_unique<SaverView>(fWidth, fHeight);
  // Resume set the picture from the view just destroyed, or to null on the first run, so it has to
  // point at the new canvas before the factory runs.
  set_screen_picture(&fView->canvas());
  ++fGeneration;
  fDraws = 0;
  fSnoozes = 0;

  BScreenSaver* saver = fModule.factory(fRecord.get(), fId + 1);
  if (saver == nullptr) {
    // Nothing to run until the page asks again.
    fSaved.clear();
    while (!fRestart) {
      fWake = kNever;
      Yield();
    }
    return;
  }
  {
    BMessage saved;
    saver->SaveState(&saved);
    fSaved = record_text(saved);
  }

  fSaver = saver;
  fView->Start(*saver, false);
  for (int64 frame = 0; !fRestart; ++frame) {
    const bigtime_t started = page_now();
    // The mask keeps the frame number from going negative: after 2147483647 it starts again at 0.
    fView->Draw(*saver, static_cast<int32>(frame & 0x7fffffff));
    const bigtime_t returned = page_now();
    ++fDraws;
    fWake = next_draw_start(started, returned, saver->TickSize());
    Yield();
  }
  fView->Stop(*saver);
  // Cleared before the delete, so that TickSize() gives 0 instead of calling a destroyed instance.
  fSaver = nullptr;
  delete saver;
}

void Slot::Yield() { emscripten_fiber_swap(&fFiber, fScheduler); }

}  // namespace umbra::web
