// The erase driver: picks a transition by number or at random, runs it, and
// leaves the view blank however far the transition got.
#include "erase.h"

#include <cstdlib>

#include "View.h"
#include "erase_effects.h"

namespace {

// Indexed by the erase mode.
constexpr erase_effect erasers[] = {
    random_lines, venetian,          triple_wipe, quad_wipe,
    circle_wipe,  three_circle_wipe, squaretate,  fizzle,
    random_squares,
};
constexpr uint32 kEraserCount = sizeof(erasers) / sizeof(erasers[0]);

// The granularity every module's erase uses.
constexpr uint32 kGranularity = 25;

}  // namespace

void erase_window(BView* view, uint32 speed, int32 mode) {
  // Negative modes and those past the table mean a fresh random choice.
  uint32 index = static_cast<uint32>(mode);
  if (index >= kEraserCount) index = static_cast<uint32>(random()) % kEraserCount;
  erasers[index](view, speed, kGranularity);
  view->FillRect(view->Bounds(), B_SOLID_LOW);
  view->Sync();
}

void erase_full_window(BView* view, uint32 speed, int32 mode) {
  const rgb_color high = view->HighColor();
  const rgb_color low = view->LowColor();
  view->SetHighColor(low);
  erase_window(view, speed, mode);
  view->SetHighColor(high);
}
