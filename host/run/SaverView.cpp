/*
 * Builds the view a module draws on and runs the module's StartSaver, Draw and StopSaver on it.
 * The view is given pointers to the canvas and window beside it, so the three belong to one
 * object. Each call is logged before call_module enters the module, so its line precedes whatever
 * the module logs.
 */
#include "run/SaverView.h"

#include "Trace.h"
#include "private/HostHooks.h"
#include "run/ModuleCall.h"
#include "run/ScreenPicture.h"
#include "run/TraceMute.h"

namespace umbra {

namespace {
const rgb_color kWhite{255, 255, 255, 255};
const rgb_color kBlack{0, 0, 0, 255};
}  // namespace

SaverView::SaverView(int32 width, int32 height, const Canvas& screen, pixel_t* storage)
    : SaverView(width, height, storage) {
  // Covers the built-in picture that the other constructor has just painted.
  show_picture(screen, &fCanvas);
}

SaverView::SaverView(int32 width, int32 height, pixel_t* storage)
    : fCanvas(width, height, storage), fWindow(BRect(0, 0, width - 1, height - 1)) {
  TraceMute mute;  // the host's own setup is no call of the module
  fView = std::make_unique<BView>(BRect(0, 0, width - 1, height - 1), "umbra", B_FOLLOW_LEFT_TOP,
                                  B_WILL_DRAW);
  ViewHooks::SetCanvas(*fView, &fCanvas);
  ViewHooks::SetWindow(*fView, &fWindow);
  fView->SetHighColor(kWhite);
  fView->SetLowColor(kBlack);
  paint_builtin_screen(&fCanvas);
}

SaverView::~SaverView() = default;

status_t SaverView::Start(BScreenSaver& saver, bool preview) {
  if (trace::active()) trace::line("start %d %d %d", fCanvas.width(), fCanvas.height(), preview ? 1 : 0);
  // Cleared first, so that only a colour set during StartSaver counts.
  ViewHooks::ClearViewColorSet(*fView);
  const status_t status = call_module("StartSaver", [&] { return saver.StartSaver(fView.get(), preview); });
  // Reached whatever the status, but not when StartSaver throws; the fill replaces the starting
  // picture and anything drawn meanwhile.
  if (ViewHooks::ViewColorSet(*fView)) fCanvas.Fill(pack_opaque(fView->ViewColor()));
  return status;
}

void SaverView::Draw(BScreenSaver& saver, int32 frame) {
  if (trace::active()) trace::line("draw %d", frame);
  call_module("Draw", [&] { saver.Draw(fView.get(), frame); });
}

void SaverView::Stop(BScreenSaver& saver) {
  if (trace::active()) trace::line("stop");
  call_module("StopSaver", [&] { saver.StopSaver(); });
}

}  // namespace umbra
