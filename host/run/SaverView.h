// The view a module draws on, with its canvas and window, and the host's
// part of a run on it: StartSaver, Draw, StopSaver.
//
// A run on a new view (a resized window) is a new SaverView for the same
// module object.
#pragma once

#include <memory>

#include "Canvas.h"
#include "ScreenSaver.h"
#include "View.h"
#include "Window.h"

namespace umbra {

class SaverView {
 public:
  // A view of bounds (0, 0, width - 1, height - 1), high colour White, low
  // colour Black, showing `screen` (scaled when the sizes differ). With
  // `storage`, its canvas draws in that memory (a display's; see Canvas's
  // given storage), which must outlive the view.
  SaverView(int32 width, int32 height, const Canvas& screen, pixel_t* storage = nullptr);
  // The same, showing the built-in screen picture at the view's size.
  explicit SaverView(int32 width, int32 height, pixel_t* storage = nullptr);
  ~SaverView();
  SaverView(const SaverView&) = delete;
  SaverView& operator=(const SaverView&) = delete;

  BView& view() { return *fView; }
  Canvas& canvas() { return fCanvas; }
  const Canvas& canvas() const { return fCanvas; }

  // Logs "start W H P" and calls StartSaver; if the module set a view colour
  // meanwhile, the host fills the view with it (not logged).
  status_t Start(BScreenSaver& saver, bool preview);
  // Logs "draw <frame>" and calls Draw.
  void Draw(BScreenSaver& saver, int32 frame);
  // Logs "stop" and calls StopSaver.
  void Stop(BScreenSaver& saver);

 private:
  Canvas fCanvas;
  BWindow fWindow;
  std::unique_ptr<BView> fView;
};

}  // namespace umbra
