#include "WebClock.h"

#include <algorithm>

#include "PageTime.h"
#include "Slot.h"

namespace umbra::web {

status_t WebClock::Snooze(bigtime_t microseconds) {
  // Outside a slot (nothing runs there that snoozes) there is no fiber to
  // suspend; returning at once keeps the page alive.
  if (Slot* slot = Slot::Current()) slot->SnoozeUntil(page_now() + std::max<bigtime_t>(microseconds, 0));
  return B_OK;
}

bigtime_t WebClock::IdleTime() {
  bigtime_t mark = fLastInput;
  if (Slot* slot = Slot::Current()) mark = std::max(mark, slot->InputMark());
  return std::max<bigtime_t>(page_now() - mark, 0);
}

bigtime_t WebClock::RealTimeClockUsecs() { return wall_now(); }

void WebClock::NoteInput() { fLastInput = page_now(); }

}  // namespace umbra::web
