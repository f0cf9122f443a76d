// The page's run loop: resumes every visible module whose time has come,
// each on its own fiber, then hands the thread back to the browser until the
// next one is due.
#pragma once

#include <emscripten/fiber.h>

#include <memory>
#include <vector>

#include "Message.h"
#include "ModuleTable.h"
#include "Slot.h"
#include "WebClock.h"

namespace umbra::web {

class Scheduler {
 public:
  static Scheduler& Get();

  // A new slot for the module; returns its id.
  int32 Add(const ModuleEntry& module, int32 width, int32 height, BMessage record);
  // nullptr for an id that names no slot.
  Slot* At(int32 id);

  WebClock& clock() { return fClock; }

  // Never returns: main() ends here and the loop lives on in the browser.
  [[noreturn]] void Run();

 private:
  Scheduler() = default;

  WebClock fClock;
  std::vector<std::unique_ptr<Slot>> fSlots;
  emscripten_fiber_t fMain;
};

}  // namespace umbra::web
