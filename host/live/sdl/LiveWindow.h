// A window of our own for live runs (SDL2), on whichever kind of session
// the backend that makes it serves: resizable, or full screen with the
// pointer hidden. Only what the picture marks as changed goes to the
// display, so a module that changes little costs little.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "live/LiveDisplay.h"
#include "live/PictureBands.h"
#include "live/PixelFormat.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

namespace umbra {

class LiveWindow : public LiveDisplay {
 public:
  struct Options {
    std::string title;
    ViewSize size;            // of the client area, at most the display's (one line says so); ignored in full screen
    bool fullscreen = false;  // the whole main display, pointer hidden, input grabbed
    std::string driver;       // SDL's video driver ("x11"); empty: SDL's own choice
  };

  // Throws a HostError (status 1) naming the cause when no window can be
  // opened.
  explicit LiveWindow(const Options& options);
  ~LiveWindow() override;
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  ViewSize Size() const override;
  void SetTitle(const std::string& title) override;
  void Show(const Canvas& picture, const std::function<bool()>& stop) override;
  void Pump(bigtime_t wait, DisplayEvents* events) override;
  double RefreshRate() const override { return fRefreshRate; }
  bool PointerPosition(int32* x, int32* y) const override;

 protected:
  // SDL's window, for what a session's driver asks of it beyond this.
  SDL_Window* window() const { return fWindow; }

 private:
  void Handle(const void* event, DisplayEvents* events);
  // n pixels of a row of the picture to the surface at (x, y).
  void Copy(const pixel_t* source, SDL_Surface* surface, int32 x, int32 y, int32 n);

  SDL_Window* fWindow = nullptr;
  double fRefreshRate = 60;
  // The surface the last picture went to: another one starts out empty.
  SDL_Surface* fShownSurface = nullptr;
  int32 fShownWidth = 0, fShownHeight = 0;
  bool fWholeWindow = true;  // the next picture goes out whole (exposed, resized)
  PictureBands fBands;
  std::unique_ptr<PixelFormat> fFormat;  // the surface's 32-bit pixels; none: SDL converts
  std::vector<SDL_Rect> fRects;
};

}  // namespace umbra
