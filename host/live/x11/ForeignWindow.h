// A window another program made, given by its X11 id, that a live run draws
// into (as video players embed a visualisation). Its owner keeps its input;
// the run ends when the window goes away or the host is told to stop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "live/LiveDisplay.h"
#include "live/PictureBands.h"
#include "live/PixelFormat.h"
#include "live/x11/XDisplay.h"
#include "live/x11/XErrorTrap.h"
#include "live/x11/XSharedImage.h"

struct _XImage;

namespace umbra {

class ForeignWindow : public LiveDisplay {
 public:
  // Throws a HostError (status 1) when there is no display, no window of
  // that id, or the window's visual is not TrueColor.
  explicit ForeignWindow(unsigned long id);
  ~ForeignWindow() override;
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  ViewSize Size() const override { return fSize; }
  void Show(const Canvas& picture, const std::function<bool()>& stop) override;
  void Pump(bigtime_t wait, DisplayEvents* events) override;
  bool WakesOnSignals() const override { return true; }
  // That of the monitor the window is on.
  double RefreshRate() const override { return fRefreshRate; }
  bool PointerPosition(int32*, int32*) const override { return false; }

 private:
  void Handle(DisplayEvents* events);
  bool Gone();
  // Show through memory shared with the server; false when there is none
  // for a window of this size (the picture then goes through the
  // connection, a band at a time).
  bool ShowShared(const Canvas& picture, const std::function<bool()>& stop);

  // The window belongs to someone else and may vanish at any moment: that
  // ends the run, not the program. Before the connection, which may hear
  // of errors as it closes.
  XErrorTrap fErrors;
  XDisplay fDisplay;
  unsigned long fWindow;
  ViewSize fSize;
  double fRefreshRate = 60;
  int fDepth = 24;
  void* fVisual = nullptr;
  void* fGC = nullptr;
  std::unique_ptr<PixelFormat> fFormat;
  PictureBands fBands;
  std::vector<uint32_t> fBuffer;    // the X image's pixels: a band of rows
  std::vector<uint32_t> fNarrowRow; // a row packed before it is narrowed to 16 bits
  _XImage* fImage = nullptr;
  std::unique_ptr<XSharedImage> fShared;  // the window's size, when the server shares memory
  bool fSharedRefused = false;            // it does not: never asked again
  bool fGone = false;
  bool fWhole = true;              // the next picture goes out whole (exposed, resized)
};

}  // namespace umbra
