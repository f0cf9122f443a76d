/*
 * Runs a module on its own thread and passes its pictures to the editor through one buffer. Show
 * fills the buffer and calls notify; TakeFrame, called from the window's side, copies it out.
 * fLock guards the buffer, fFresh and fStop, and the destructor sets fStop so that Pump tells the
 * run to quit.
 */
#include "editor/PreviewRun.h"

#include <chrono>

#include "live/LiveDisplay.h"
#include "live/RealTimeRun.h"
#include "plugin/ModuleInstance.h"

namespace umbra {

// The display of the preview's run: pictures go to the editor, and the only
// event is the editor asking the run to end.
class PreviewRun::Mailbox final : public LiveDisplay {
 public:
  explicit Mailbox(PreviewRun* owner) : fOwner(owner) {}
  ViewSize Size() const override { return ViewSize{kPreviewViewSize.width * 2, kPreviewViewSize.height * 2}; }
  void Show(const Canvas& picture, const std::function<bool()>&) override {
    {
      // The lock covers the whole conversion, so TakeFrame gets no half-written picture; an older
      // one not yet taken is overwritten.
      std::lock_guard<std::mutex> hold(fOwner->fLock);
      fOwner->fWidth = picture.width();
      fOwner->fHeight = picture.height();
      fOwner->fRgb.resize(static_cast<size_t>(picture.width()) * picture.height() * 3);
      uint8* out = fOwner->fRgb.data();
      const pixel_t* in = picture.pixels();
      for (size_t i = 0, n = static_cast<size_t>(picture.width()) * picture.height(); i < n; ++i) {
        const rgb_color c = unpack(in[i]);
        *out++ = c.red;
        *out++ = c.green;
        *out++ = c.blue;
      }
      fOwner->fFresh = true;
    }
    fOwner->fFrames.fetch_add(1);
    // Called with fLock released, so the callback may itself call TakeFrame without a deadlock.
    if (fOwner->fNotify) fOwner->fNotify();
  }
  void Pump(bigtime_t wait, DisplayEvents* events) override {
    std::unique_lock<std::mutex> hold(fOwner->fLock);
    if (wait > 0 && !fOwner->fStop)
      fOwner->fWake.wait_for(hold, std::chrono::microseconds(wait), [this] { return fOwner->fStop; });
    if (fOwner->fStop) events->quit = true;
  }
  double RefreshRate() const override { return 30; }
  bool PointerPosition(int32*, int32*) const override { return false; }

 private:
  PreviewRun* fOwner;
};

PreviewRun::PreviewRun(const Plugin& plugin, BMessage record, std::function<void()> notify)
    : fNotify(std::move(notify)) {
  // Started in the body, once the members the thread uses exist; plugin is held by reference and
  // must outlive the run.
  fThread = std::thread([this, &plugin, record = std::move(record)]() mutable { Main(plugin, std::move(record)); });
}

PreviewRun::~PreviewRun() {
  {
    // Set under the lock, or Pump could test fStop, miss the notify and sleep out its whole wait.
    std::lock_guard<std::mutex> hold(fLock);
    fStop = true;
  }
  fWake.notify_all();
  fThread.join();
}

void PreviewRun::Main(const Plugin& plugin, BMessage record) {
  Mailbox display(this);
  RealTimeRunSetup setup;
  setup.display = &display;
  setup.preview = true;
  RealTimeRun run(setup);
  ModuleInstance instance(plugin, std::move(record));
  run.Run(instance.saver());
}

bool PreviewRun::TakeFrame(std::vector<uint8>* rgb, int32* width, int32* height) {
  std::lock_guard<std::mutex> hold(fLock);
  if (!fFresh) return false;
  fFresh = false;
  *rgb = fRgb;
  *width = fWidth;
  *height = fHeight;
  return true;
}

}  // namespace umbra
