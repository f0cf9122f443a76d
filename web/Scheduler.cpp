#include "Scheduler.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "PageTime.h"
#include "private/HostHooks.h"

// Gives the thread back to the browser for `ms` milliseconds. Timers are
// held to a few milliseconds once they nest, so a shorter wait passes
// through the event loop by a message instead; the browser still paints and
// handles input in between.
EM_ASYNC_JS(void, umbra_web_pause, (double ms), {
  if (ms >= 4) {
    await new Promise(resolve => setTimeout(resolve, ms));
    return;
  }
  if (!Module.umbraChannel) Module.umbraChannel = new MessageChannel();
  const channel = Module.umbraChannel;
  await new Promise(resolve => {
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
});

namespace umbra::web {

namespace {

// How long the loop sleeps when nothing is due soon; the page's restarts
// and visibility changes are seen within this time.
constexpr bigtime_t kLongestPause = 50000;
constexpr size_t kMainAsyncifyStackSize = 16 << 10;

}  // namespace

Scheduler& Scheduler::Get() {
  static Scheduler* instance = new Scheduler;  // lives as long as the page
  return *instance;
}

int32 Scheduler::Add(const ModuleEntry& module, int32 width, int32 height, BMessage record) {
  const int32 id = static_cast<int32>(fSlots.size());
  fSlots.push_back(std::make_unique<Slot>(id, module, width, height, std::move(record)));
  return id;
}

Slot* Scheduler::At(int32 id) {
  if (id < 0 || static_cast<size_t>(id) >= fSlots.size()) return nullptr;
  return fSlots[static_cast<size_t>(id)].get();
}

void Scheduler::Run() {
  set_clock(&fClock);
  void* mainStack = std::aligned_alloc(16, kMainAsyncifyStackSize);
  if (mainStack == nullptr) std::abort();
  emscripten_fiber_init_from_current_context(&fMain, mainStack, kMainAsyncifyStackSize);
  for (;;) {
    const bigtime_t now = page_now();
    bigtime_t next = now + kLongestPause;
    // A slot added while this round runs waits for the next round.
    const size_t count = fSlots.size();
    for (size_t i = 0; i < count; ++i) {
      Slot& slot = *fSlots[i];
      if (!slot.Visible()) continue;
      if (slot.WakeTime() <= now) slot.Resume(&fMain);
      next = std::min(next, slot.WakeTime());
    }
    const bigtime_t wait = std::max<bigtime_t>(next - page_now(), 0);
    umbra_web_pause(static_cast<double>(wait) / 1000.0);
  }
}

}  // namespace umbra::web
