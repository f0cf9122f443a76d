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
  // A picture drawn in the memory SharedPixels gave, of the window's size,
  // goes out as its marked boxes put from that memory. Another (a fitted
  // one, a mix of the fade, any picture where the window's pixels are not
  // in the canvas's order) is converted: packed into memory shared with
  // the server where it has some, else into a band of rows sent over the
  // connection. Throws the DisplayLost "the X server went away" once the
  // connection broke.
  void Show(const Canvas& picture, const std::function<bool()>& stop) override;
  // Memory shared with the server (MIT-SHM) when the window's pixels are
  // 32 bits in the canvas's order and `size` is the window's; else nullptr,
  // and the first time, one line on standard error says why pictures are
  // converted.
  pixel_t* SharedPixels(ViewSize size) override;
  // Once the server said it read every box put from that memory.
  pixel_t* WritablePixels() override;
  // Throws the DisplayLost as Show does.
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
  // Show of a picture drawn in fCanvasImage: its marked boxes put.
  void ShowInPlace(const Canvas& picture, const std::function<bool()>& stop);
  // Says once why pictures are converted on their way to the window.
  void SayConverted(const char* why);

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
  _XImage* fImage = nullptr;
  std::unique_ptr<XSharedImage> fShared;  // the window's size, when the server shares memory
  // The pixels of the picture drawn in place, given out by SharedPixels.
  std::unique_ptr<XSharedImage> fCanvasImage;
  std::string fMonitor;                   // the monitor under the window's middle, if known
  bool fSaidConverted = false;
  bool fSharedRefused = false;            // it does not: never asked again
  bool fGone = false;
  bool fWhole = true;              // the next picture goes out whole (exposed, resized)
};

}  // namespace umbra
