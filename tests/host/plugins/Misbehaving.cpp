// A plug-in that goes wrong in one call, the way a faulty module does: it
// crashes, throws, calls exit or hangs. The build makes one file per case
// (tests/host/plugins/CMakeLists.txt) with
//   MISBEHAVE_IN   the call: kFactory, kConstructor, kStartSaver, kDraw,
//                  kSupplyInfo;
//   MISBEHAVE_HOW  what it does there: kCrash (a null write), kAbort,
//                  kThrow (a std::runtime_error), kThrowInt, kExit (status 3),
//                  kHang;
//   MISBEHAVE_FRAME the Draw that goes wrong (default 1);
//   MISBEHAVE_RANDOMIZABLE  to declare itself randomizable.
// It saves one field, "count", as its record holds it (default 1).
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "Message.h"
#include "ScreenSaver.h"
#include "View.h"

namespace {

enum Call { kFactory, kConstructor, kStartSaver, kDraw, kSupplyInfo };
enum How { kCrash, kAbort, kThrow, kThrowInt, kExit, kHang };

#ifndef MISBEHAVE_FRAME
#define MISBEHAVE_FRAME 1
#endif

void misbehave(Call where) {
  if (where != MISBEHAVE_IN) return;
  switch (MISBEHAVE_HOW) {
    case kCrash: {
      // Volatile both, so that the compiler neither drops the write nor
      // sees the null and makes a trap of it.
      volatile int* volatile nowhere = nullptr;
      *nowhere = 1;
      break;
    }
    case kAbort: std::abort();
    case kThrow: throw std::runtime_error("misbehaving on purpose");
    case kThrowInt: throw 42;
    case kExit: std::exit(3);
    case kHang:
      for (;;) ::pause();
  }
}

class Misbehaving : public BScreenSaver {
 public:
  Misbehaving(BMessage* settings, image_id image) : BScreenSaver(settings, image) {
    misbehave(kConstructor);
    if (settings->FindInt32("count", &fCount) != B_OK) fCount = 1;
    SetTickSize(10000);
  }

  status_t StartSaver(BView*, bool) override {
    misbehave(kStartSaver);
    return B_OK;
  }

  void Draw(BView* view, int32 frame) override {
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    if (frame == MISBEHAVE_FRAME) misbehave(kDraw);
  }

  void SupplyInfo(BMessage* info) const override {
    misbehave(kSupplyInfo);
#ifdef MISBEHAVE_RANDOMIZABLE
    info->AddBool("randomizable", true);
#else
    (void)info;
#endif
  }

  status_t SaveState(BMessage* into) const override {
    into->AddInt32("count", fCount);
    return B_OK;
  }

 private:
  int32 fCount = 1;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BScreenSaver* instantiate_screen_saver(BMessage* settings,
                                                                                        image_id image) {
  misbehave(kFactory);
  return new Misbehaving(settings, image);
}
