// One module on the page: its instance, its view and the fiber its calls run
// on. A snooze inside a Draw suspends the fiber, so that an erase transition
// plays step by step while the browser and the other modules go on.
#pragma once

#include <emscripten/fiber.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Message.h"
#include "ModuleTable.h"
#include "run/SaverView.h"
#include "ScreenSaver.h"
#include "SupportDefs.h"

namespace umbra::web {

class Slot {
 public:
  Slot(int32 id, const ModuleEntry& module, int32 width, int32 height, BMessage record);
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  // Slots live as long as the page: a fiber cannot be torn down in the
  // middle of a module's call.

  // On the scheduler's fiber: runs the module's calls until it snoozes or a
  // Draw returns.
  void Resume(emscripten_fiber_t* scheduler);
  // Page time (µs) at which the slot wants to run again.
  bigtime_t WakeTime() const { return fWake; }

  // A new instance built from `record` once the running Draw has returned.
  // The module sees this as user input, so a long Draw ends early, and a
  // snooze in progress ends at once.
  void Restart(BMessage record);

  void SetVisible(bool visible) { fVisible = visible; }
  bool Visible() const { return fVisible; }

  // The slot whose calls are running, nullptr on the scheduler's fiber.
  static Slot* Current() { return sCurrent; }
  // From snooze, on the slot's own fiber: suspends it until page time t.
  void SnoozeUntil(bigtime_t t);
  // When the slot last saw a restart, as the module's idle_time counts it.
  bigtime_t InputMark() const { return fInputMark; }

  const ModuleEntry& module() const { return fModule; }
  int32 width() const { return fWidth; }
  int32 height() const { return fHeight; }
  // The view's pixels (bytes r, g, b, a), nullptr before the first run;
  // valid until the next call.
  const uint8* Pixels();
  // Changes whenever the slot has run, so the page knows when to copy.
  uint32 version() const { return fVersion; }
  // Instances built so far (the first is 1).
  int32 generation() const { return fGeneration; }
  // Draw calls of the current instance that have returned, and the
  // snoozes it made.
  int64 draws() const { return fDraws; }
  int64 snoozes() const { return fSnoozes; }
  // Page time spent in the slot's calls since the page started (µs).
  bigtime_t busy() const { return fBusy; }
  // The current instance's tick (µs), 0 while none runs.
  bigtime_t TickSize() const { return fSaver ? fSaver->TickSize() : 0; }
  // What the current instance saved right after it was built: the settings
  // it took from its record.
  const std::string& saved() const { return fSaved; }

 private:
  static void Entry(void* slot);
  [[noreturn]] void Run();
  // One instance from the pending record, until a restart is asked for.
  void RunInstance();
  // Back to the scheduler; returns when the scheduler resumes this slot.
  void Yield();

  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };

  static Slot* sCurrent;

  int32 fId;
  const ModuleEntry& fModule;
  int32 fWidth, fHeight;
  BMessage fPending;
  bool fRestart = false;
  bool fVisible = true;
  bigtime_t fWake = 0;
  bigtime_t fInputMark = 0;

  std::unique_ptr<BMessage> fRecord;  // the settings of the running instance
  std::unique_ptr<SaverView> fView;
  std::vector<uint8> fPagePixels;  // the last Pixels(); reused
  uint32 fVersion = 0;
  int32 fGeneration = 0;
  int64 fDraws = 0;
  int64 fSnoozes = 0;
  bigtime_t fBusy = 0;
  std::string fSaved;
  BScreenSaver* fSaver = nullptr;  // the running instance, owned by RunInstance

  emscripten_fiber_t fFiber;
  emscripten_fiber_t* fScheduler = nullptr;
  std::unique_ptr<void, FreeDeleter> fStack;
  std::unique_ptr<void, FreeDeleter> fAsyncifyStack;
};

}  // namespace umbra::web
