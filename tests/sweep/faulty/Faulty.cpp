// A module with a fault on purpose for each kind of failure the sweep must
// catch, so that its own checks are checked. Its one key "fault" picks the
// fault, which strikes on a 3 x 3 view only (one case of each):
//   1 a null write; 2 a division by zero; 255 a gigabyte touched page by
//   page; 256 a block that is never freed; 65536 a write past an array's
//   end; INT32_MAX a loop that never ends; -1 a crash in every module
//   object but the first of its process to draw. A NaN in its double
//   "scale" crashes it too, as a value --set cannot write; 1e300 there is
//   made an int, which only the sanitizers see.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"
#include "View.h"

namespace {

// Module objects of this process get running numbers; the last that drew.
int g_objects = 0;
int g_lastDrawer = 0;

}  // namespace

class Faulty : public Umbra {
 public:
  Faulty(BMessage* settings, image_id image) : Umbra(settings, image) {
    fScale = GetDouble(settings, "scale", 1.0);
    fFault = GetInt32(settings, "fault", 0);
    fNumber = ++g_objects;
    SetTickSize(10000);
  }

  status_t StartSaver(BView* view, bool) override {
    const BRect b = view->Bounds();
    fArmed = b.right == 2 && b.bottom == 2;
    fOthersDrew = g_lastDrawer != 0 && g_lastDrawer != fNumber;
    return B_OK;
  }

  void Draw(BView* view, int32 frame) override {
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    g_lastDrawer = fNumber;
    if (!fArmed || frame != 1) return;
    if (std::isnan(fScale)) std::abort();
    fSink = static_cast<int>(fScale);
    switch (fFault) {
      case 1: {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        break;
      }
      case 2: {
        volatile int zero = 0;
        fSink = 100 / zero;
        break;
      }
      case 255:
        for (int i = 0; i < 1024; ++i) {
          char* block = new char[1 << 20];
          std::memset(block, i, 1 << 20);
          fSink = fSink + block[i];
        }
        break;
      case 256:
        fSink = fSink + *new int(7);
        break;
      case 65536: {
        int* small = new int[4];
        volatile int index = 4;
        small[index] = 1;
        delete[] small;
        break;
      }
      case 2147483647:
        for (volatile unsigned i = 1; i != 0;) {
          const unsigned next = i * 3 | 1;  // odd, so never 0
          i = next;
        }
        break;
      case -1:
        if (fOthersDrew) std::abort();
        break;
      default:
        break;
    }
  }

  void StartConfig(BView*) override {}
  void StopConfig() override {}

  status_t SaveState(BMessage* into) const override {
    Umbra::SaveState(into);
    PutDouble(into, "scale", fScale);
    PutInt32(into, "fault", fFault);
    return B_OK;
  }

 private:
  double fScale = 1.0;
  int32 fFault = 0;
  int fNumber = 0;
  bool fArmed = false;
  bool fOthersDrew = false;
  volatile int fSink = 0;
};

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Faulty(settings, image);
}
