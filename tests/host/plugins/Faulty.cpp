// A module that goes wrong on purpose, for the tests of the saver service:
// built as Crash (killed by a segmentation fault in its first Draw) and as
// Hang (draws one red frame, then never returns from Draw, ignoring input).
#include <signal.h>
#include <unistd.h>

#include "ScreenSaver.h"
#include "View.h"

namespace {

class Faulty : public BScreenSaver {
 public:
  Faulty(BMessage* settings, image_id image) : BScreenSaver(settings, image) { SetTickSize(20000); }

  void Draw(BView* view, int32 frame) override {
#ifdef FAULTY_CRASH
    (void)view;
    (void)frame;
    ::raise(SIGSEGV);
#else
    if (frame == 0) {
      view->SetHighColor(255, 0, 0);
      view->FillRect(view->Bounds());
      return;
    }
    for (;;) ::usleep(100000);
#endif
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BScreenSaver* instantiate_screen_saver(BMessage* settings,
                                                                                        image_id image) {
  return new Faulty(settings, image);
}
