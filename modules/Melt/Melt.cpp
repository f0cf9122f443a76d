/*
 * Shifts random blocks of the view's own pixels by one pixel, so the picture on the view is the
 * only record of progress from frame to frame. StartSaver settles the mode for the run and
 * measures the view, which Draw depends on. Draw then turns the mode into a table of sixteen
 * directions and picks from it for each block. For modes 9 and 10 the table is chosen anew per
 * block, from the block's place relative to the centre.
 */
#include "Melt.h"

#include <cmath>
#include <cstdlib>

#include "Bitmap.h"
#include "OS.h"
#include "Rect.h"
#include "Screen.h"
#include "View.h"

namespace {

const char kTitle[] = "Melt \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "Whatever is on the screen starts to slide: small blocks of it are "
    "copied one pixel aside, over and over, until the picture drips, drifts "
    "or crumbles in the direction the mode favours.\n\n"
    "Written by the Umbra developers.";

// Short names keep the tables readable, one code per entry.
constexpr int32 L = Melt::kLeft;
constexpr int32 R = Melt::kRight;
constexpr int32 U = Melt::kUp;
constexpr int32 D = Melt::kDown;

}  // namespace

// The number of times a code occurs is its chance in sixteenths. Here each direction has 4 of 16;
// up_bias has 6 for up against 2 for down, and a diagonal table has 5 for each favoured direction
// against 3 for its opposite.
const int32 Melt::no_bias[16] = {L, L, L, L, R, R, R, R, U, U, U, U, D, D, D, D};
const int32 Melt::up_bias[16] = {L, L, L, L, R, R, R, R, U, U, U, U, U, U, D, D};
const int32 Melt::down_bias[16] = {L, L, L, L, R, R, R, R, U, U, D, D, D, D, D, D};
const int32 Melt::left_bias[16] = {L, L, L, L, L, L, R, R, U, U, U, U, D, D, D, D};
const int32 Melt::right_bias[16] = {L, L, R, R, R, R, R, R, U, U, U, U, D, D, D, D};
const int32 Melt::upleft_bias[16] = {L, L, L, L, L, R, R, R, U, U, U, U, U, D, D, D};
const int32 Melt::downleft_bias[16] = {L, L, L, L, L, R, R, R, U, U, U, D, D, D, D, D};
const int32 Melt::upright_bias[16] = {L, L, L, R, R, R, R, R, U, U, U, U, U, D, D, D};
const int32 Melt::downright_bias[16] = {L, L, L, R, R, R, R, R, U, U, U, D, D, D, D, D};

const int32* Melt::bias = Melt::no_bias;

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Melt(settings, image);
}

Melt::Melt(BMessage* settings, image_id image)
    : Umbra(settings, image),
      preview(false),
      viewWidth(0),
      viewHeight(0),
      activeMode(0) {
  delay = static_cast<uint32>(GetInt32(settings, "delay", 10000));
  mode = GetInt32(settings, "mode", -1);
  // The delay is already in microseconds, so the default of 10000 is a hundredth of a second.
  SetTickSize(static_cast<bigtime_t>(delay));
}

Melt::~Melt() = default;

void Melt::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Melt::StopConfig() {}

status_t Melt::StartSaver(BView* view, bool isPreview) {
  preview = isPreview;
  // Mode -1 draws one of 0 to 10 at each start. The result goes into activeMode so that mode stays
  // -1 and SaveState keeps the random choice.
  activeMode = mode == -1 ? static_cast<int32>(random() % 11) : mode;
  const BRect bounds = view->Bounds();
  viewWidth = static_cast<int32>(std::ceil(bounds.right - bounds.left));
  viewHeight = static_cast<int32>(std::ceil(bounds.bottom - bounds.top));
  return B_OK;
}

const int32* Melt::TableForMode(int32 mode) {
  switch (mode) {
    case 0: return no_bias;
    case 1: return up_bias;
    case 2: return left_bias;
    case 3: return right_bias;
    case 4: return down_bias;
    case 5: return upleft_bias;
    case 6: return downleft_bias;
    case 7: return upright_bias;
    case 8: return downright_bias;
    case 9:
    case 10: return no_bias;
    // A mode outside 0 to 10, such as 11 from the settings, melts downwards.
    default: return down_bias;
  }
}

const int32* Melt::TableTowardsCentre(int32 mode, int32 x, int32 y, int32 cx, int32 cy) {
  // In a view centred on (320, 240), a block centred on (400, 300) lies to the right and below, so
  // mode 9 favours up and left. The last return serves the upper right quarter and also blocks
  // lying exactly on a centre line.
  if (mode == 9) {
    if (x > cx && y > cy) return upleft_bias;
    if (x < cx && y > cy) return upright_bias;
    if (x < cx && y < cy) return downright_bias;
    return downleft_bias;
  }
  if (x > cx && y > cy) return downright_bias;
  if (x < cx && y > cy) return downleft_bias;
  if (x < cx && y < cy) return upleft_bias;
  return upright_bias;
}

void Melt::CaptureScreen(BView* view) {
  BBitmap* bitmap = nullptr;
  status_t status;
  {
    // The inner scope ends the BScreen before any drawing starts; the bitmap outlives it and
    // belongs to this function, which deletes it.
    BScreen screen(view->Window());
    status = screen.GetBitmap(&bitmap, true, nullptr);
  }
  if (status == B_OK && bitmap != nullptr) {
    view->DrawBitmapAsync(bitmap, bitmap->Bounds(), view->Bounds());
    // The asynchronous draw may still be reading the bitmap, so it has to finish before the delete
    // below.
    view->Sync();
  }
  delete bitmap;
}

void Melt::Draw(BView* view, int32 frame) {
  const bigtime_t mark = idle_time();

  if (preview && frame == 0) CaptureScreen(view);

  // Set on every frame because the pointer is static: another Melt, or the last block of a centred
  // mode, may have left a different table in it.
  bias = TableForMode(activeMode);

  // A view at most two pixels wide or one pixel high leaves no block to
  // move: the ranges of the draws below would be empty.
  if (viewWidth >= 2 && viewHeight >= 1) {
    const bool towardsCentre = activeMode == 9 || activeMode == 10;
    const int32 cx = viewWidth / 2;
    const int32 cy = viewHeight / 2;
    for (int32 step = 0; step < kStepsPerFrame; ++step) {
      // Leaves the loop rather than the function, so the copies already queued still reach the
      // Sync at the end.
      if (idle_time() < mark) break;

      // Each range depends on the draw before it, which keeps the source inside the view. With
      // viewWidth 640 and left 600, w is 0 to 39 and the right edge is at most 639. A w of 0 is
      // still a block one pixel wide, since BRect includes both edges.
      const int32 left = static_cast<int32>(random() % (viewWidth - 1));
      const int32 top = static_cast<int32>(random() % viewHeight);
      const int32 w = static_cast<int32>(random() % (viewWidth - left));
      const int32 h = static_cast<int32>(random() % (viewHeight - top));

      if (towardsCentre) bias = TableTowardsCentre(activeMode, left + w / 2, top + h / 2, cx, cy);

      int32 destLeft = left;
      int32 destTop = top;
      // The mask yields 0 to 15, matching the sixteen entries of a table.
      switch (bias[random() & 15]) {
        case kLeft: --destLeft; break;
        case kRight: ++destLeft; break;
        case kUp: --destTop; break;
        case kDown: ++destTop; break;
      }

      // Both rectangles have the same size, so the block is moved without scaling. The edge it
      // moves away from keeps its old pixels, and that repetition smears the picture.
      view->CopyBits(BRect(left, top, left + w, top + h),
                     BRect(destLeft, destTop, destLeft + w, destTop + h));
    }
  }

  view->Sync();
}

status_t Melt::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "mode", mode);
  return B_OK;
}
