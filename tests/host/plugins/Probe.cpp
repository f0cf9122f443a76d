// A small, fully predictable module for the host's tests: it draws a little
// each frame, pauses in steps when asked (stopping early on input, as long
// transitions do), can print to standard output, and saves one field of each
// type the trace can show. Built a second time not randomizable (Quiet), and
// a third time with Draws that stall (Stall).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Bitmap.h"
#include "Message.h"
#include "OS.h"
#include "Screen.h"
#include "ScreenSaver.h"
#include "View.h"

namespace {

const rgb_color kDefaultTint{10, 20, 30, 40};
const unsigned char kBlob[3] = {0xde, 0xad, 0x01};

int32 get_int32(const BMessage* m, const char* name, int32 fallback) {
  int32 v;
  return m->FindInt32(name, &v) == B_OK ? v : fallback;
}
bool get_bool(const BMessage* m, const char* name, bool fallback) {
  bool v;
  return m->FindBool(name, &v) == B_OK ? v : fallback;
}
float get_float(const BMessage* m, const char* name, float fallback) {
  float v;
  return m->FindFloat(name, &v) == B_OK ? v : fallback;
}
double get_double(const BMessage* m, const char* name, double fallback) {
  double v;
  return m->FindDouble(name, &v) == B_OK ? v : fallback;
}
rgb_color get_color(const BMessage* m, const char* name, rgb_color fallback) {
  const void* data;
  ssize_t size;
  if (m->FindData(name, B_RGB_COLOR_TYPE, &data, &size) != B_OK || size != 4) return fallback;
  return *static_cast<const rgb_color*>(data);
}

class Probe : public BScreenSaver {
 public:
  Probe(BMessage* settings, image_id image)
      : BScreenSaver(settings, image),
        fDelay(get_int32(settings, "delay", 20000)),
        fSteps(get_int32(settings, "steps", 0)),
        fPause(get_int32(settings, "pause", 5000)),
        fChatty(get_bool(settings, "chatty", false)),
        fPaint(get_bool(settings, "paint", false)),
        fGrab(get_bool(settings, "grab", false)),
        fRatio(get_float(settings, "ratio", 0.1f)),
        fScale(get_double(settings, "scale", 0.1)),
        fTint(get_color(settings, "tint", kDefaultTint)),
        fImage(image) {
    SetTickSize(fDelay);
#ifdef PROBE_CHATTY
    // A module that talks on standard output whenever it is built.
    std::printf("probe built\n");
    fChatty = true;
#endif
  }

  status_t StartSaver(BView* view, bool) override {
    if (fPaint) view->SetViewColor(fTint);
    view->SetLowColor(0, 0, 64);
    if (fGrab) {
      // What the screen is, as the module sees it.
      BBitmap* bitmap = nullptr;
      if (BScreen().GetBitmap(&bitmap, false, nullptr) == B_OK && bitmap) {
        view->DrawBitmapAsync(bitmap, bitmap->Bounds(), view->Bounds());
        delete bitmap;
      }
    }
    return B_OK;
  }

  void Draw(BView* view, int32 frame) override {
    const BRect b = view->Bounds();
    if (frame == 0) view->FillRect(b, B_SOLID_LOW);
#ifdef PROBE_STALL_USECS
    // Work that takes long and never looks at the clock or the input.
    std::this_thread::sleep_for(std::chrono::microseconds(PROBE_STALL_USECS));
#else
    const bigtime_t mark = idle_time();
    for (int32 i = 0; i < fSteps; ++i) {
      snooze(fPause);
      if (idle_time() < mark) break;
    }
#endif
    view->SetHighColor(static_cast<uint8>(40 * frame), 200, 100);
    const int32 width = static_cast<int32>(b.right) + 1;
    const float x = static_cast<float>(random() % width);
    view->FillRect(BRect(x, 0, x, b.bottom));
    const float y = static_cast<float>(frame % (static_cast<int32>(b.bottom) + 1));
    view->StrokeLine(BPoint(0, y), BPoint(b.right, y));
    if (fChatty) std::printf("probe frame %d image %d\n", static_cast<int>(frame), static_cast<int>(fImage));
  }

  void SupplyInfo(BMessage* info) const override {
#ifdef PROBE_RANDOMIZABLE
    info->AddBool("randomizable", true);
#else
    (void)info;
#endif
  }

  status_t SaveState(BMessage* into) const override {
    into->AddInt32("delay", fDelay);
    into->AddInt32("steps", fSteps);
    into->AddInt32("pause", fPause);
    into->AddBool("chatty", fChatty);
    into->AddBool("paint", fPaint);
    into->AddBool("grab", fGrab);
    into->AddFloat("ratio", fRatio);
    into->AddDouble("scale", fScale);
    into->AddData("tint", B_RGB_COLOR_TYPE, &fTint, sizeof fTint, true, 1);
    into->AddData("blob", B_RAW_TYPE, kBlob, sizeof kBlob, false, 1);
    return B_OK;
  }

 private:
  int32 fDelay, fSteps, fPause;
  bool fChatty, fPaint, fGrab;
  float fRatio;
  double fScale;
  rgb_color fTint;
  image_id fImage;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BScreenSaver* instantiate_screen_saver(BMessage* settings,
                                                                                        image_id image) {
  return new Probe(settings, image);
}
