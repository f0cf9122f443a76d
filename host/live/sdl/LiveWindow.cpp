#include "live/sdl/LiveWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <ctime>

#include "base/HostError.h"

namespace umbra {

namespace {

// The picture goes out this many rows at a time.
constexpr int32 kBandRows = 8;
// More rectangles than this go out coarser (see Canvas::ChangedBoxes).
constexpr size_t kMaxRects = 512;

void sleep_usecs(bigtime_t usecs) {
  timespec ts{static_cast<time_t>(usecs / 1000000), static_cast<long>(usecs % 1000000) * 1000};
  nanosleep(&ts, nullptr);  // an early wake-up (a signal) only shortens the wait
}

}  // namespace

LiveWindow::LiveWindow(const Options& options) {
  // The host ends runs on SIGINT and SIGTERM itself, the same way for every
  // kind of display.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Whatever else runs keeps its own screen saver policy.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's own pixels (shared memory with the X server) and no GL
  // renderer behind them: on a machine without a GPU that would be a
  // software rasteriser with a dozen threads, for a plain copy.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL's driver for the session the backend serves, not the first it finds.
  if (!options.driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.driver.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw failure(std::string("cannot open a window: ") + SDL_GetError());
  // SDL's Wayland driver has no window pixels of its own: there its
  // renderer is the only way to a picture.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "wayland")
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");

  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
  int w = options.size.width, h = options.size.height;
  SDL_DisplayMode mode;
  const bool haveMode = SDL_GetDesktopDisplayMode(0, &mode) == 0;
  if (options.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    x = y = 0;
    if (haveMode) {
      w = mode.w;
      h = mode.h;
    }
  } else {
    flags |= SDL_WINDOW_RESIZABLE;
    if (haveMode && (w > mode.w || h > mode.h)) {
      // Beyond the display nobody sees it, and every picture costs its size.
      const int asked = w, askedHeight = h;
      w = std::min(w, mode.w);
      h = std::min(h, mode.h);
      std::fprintf(stderr, "umbra: a window of %dx%d does not fit the display (%dx%d); it opens at %dx%d\n", asked,
                   askedHeight, mode.w, mode.h, w, h);
    }
  }
  fWindow = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
  if (fWindow == nullptr) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw failure("cannot open a window: " + why);
  }
  if (options.fullscreen) {
    SDL_ShowCursor(SDL_DISABLE);
    // A screen saver takes the keyboard and the pointer, so that the first
    // key or move ends it instead of reaching the desktop below.
    SDL_SetWindowKeyboardGrab(fWindow, SDL_TRUE);
    SDL_SetWindowMouseGrab(fWindow, SDL_TRUE);
    SDL_RaiseWindow(fWindow);
  }
  SDL_DisplayMode current;
  const int index = SDL_GetWindowDisplayIndex(fWindow);
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &current) == 0 && current.refresh_rate > 0)
    fRefreshRate = current.refresh_rate;
  else if (haveMode && mode.refresh_rate > 0)
    fRefreshRate = mode.refresh_rate;
}

LiveWindow::~LiveWindow() {
  SDL_ShowCursor(SDL_ENABLE);
  if (fWindow) SDL_DestroyWindow(fWindow);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void LiveWindow::SetTitle(const std::string& title) { SDL_SetWindowTitle(fWindow, title.c_str()); }

ViewSize LiveWindow::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(fWindow, &w, &h);
  return ViewSize{w > 0 ? w : 1, h > 0 ? h : 1};
}

void LiveWindow::Show(const Canvas& picture, const std::function<bool()>& stop) {
  SDL_Surface* surface = SDL_GetWindowSurface(fWindow);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const int32 w = surface->w, h = surface->h;

  // Any picture goes out whole once the window lost what it showed.
  const bool whole = fWholeWindow || surface != fShownSurface || w != fShownWidth || h != fShownHeight;
  if (surface != fShownSurface || !fFormat) {
    const SDL_PixelFormat& f = *surface->format;
    // 32-bit pixels (nearly every display) are packed here, several at a
    // time; SDL's own conversion goes byte by byte.
    if (f.BytesPerPixel == 4)
      fFormat = std::make_unique<PixelFormat>(f.Rmask, f.Gmask, f.Bmask, f.Amask);
    else
      fFormat.reset();
  }
  fShownSurface = surface;
  fShownWidth = w;
  fShownHeight = h;
  // Events taken while this picture goes out (through `stop`) may ask for
  // the next one whole.
  fWholeWindow = false;

  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return;
  PictureBands::Plan plan;
  plan.width = w;
  plan.height = h;
  plan.bandRows = kBandRows;
  plan.whole = whole;
  plan.maxBoxes = kMaxRects;
  fRects.clear();
  const bool all = fBands.Send(picture, plan, stop, [&](const PictureBand& band) {
    if (band.marks && fFormat) {
      // The box goes to the display whole, but only its marked runs are
      // read and copied: the rest of it is on the surface already.
      fFormat->PackRuns(picture, *band.runs, static_cast<uint8_t*>(surface->pixels),
                        static_cast<size_t>(surface->pitch));
    } else {
      for (const PixelBox& r : *band.runs) Copy(band.From(r), surface, r.left, r.top, r.width);
    }
    // A box's bands make one rectangle.
    const PixelBox& a = band.area;
    if (!fRects.empty()) {
      SDL_Rect& last = fRects.back();
      if (last.x == a.left && last.w == a.width && last.y + last.h == a.top) {
        last.h += a.height;
        return;
      }
    }
    fRects.push_back(SDL_Rect{a.left, a.top, a.width, a.height});
  });
  // What did not go out is still to do, should the run go on.
  if (!all) fWholeWindow = true;
  if (locked) SDL_UnlockSurface(surface);
  if (!fRects.empty()) SDL_UpdateWindowSurfaceRects(fWindow, fRects.data(), static_cast<int>(fRects.size()));
}

void LiveWindow::Copy(const pixel_t* source, SDL_Surface* surface, int32 x, int32 y, int32 n) {
  Uint8* const target = static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch +
                        static_cast<size_t>(x) * surface->format->BytesPerPixel;
  if (fFormat)
    fFormat->PackRow(source, reinterpret_cast<uint32_t*>(target), n);
  else
    SDL_ConvertPixels(n, 1, SDL_PIXELFORMAT_RGBA32, source, n * static_cast<int>(sizeof(pixel_t)),
                      surface->format->format, target, surface->pitch);
}

void LiveWindow::Pump(bigtime_t wait, DisplayEvents* events) {
  SDL_Event event;
  if (wait >= 1000) {
    // Wakes at once when an event comes; the display's own wait, no polling.
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<bigtime_t>(wait / 1000, 1000000))) != 0)
      Handle(&event, events);
  } else if (wait > 0) {
    if (SDL_PollEvent(&event) != 0)
      Handle(&event, events);
    else
      sleep_usecs(wait);
  }
  while (SDL_PollEvent(&event) != 0) Handle(&event, events);
}

void LiveWindow::Handle(const void* raw, DisplayEvents* events) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  switch (event.type) {
    case SDL_QUIT:
      events->quit = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_ESCAPE || key == SDLK_q)
        events->quit = true;
      else if (key == SDLK_n)
        events->next = true;
      else
        events->key = true;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      events->key = true;
      break;
    case SDL_MOUSEMOTION: {
      int32 x, y;
      if (PointerPosition(&x, &y)) {
        events->pointer = true;
        events->pointerX = x;
        events->pointerY = y;
      }
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          events->quit = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          events->resized = true;
          events->redraw = true;
          fWholeWindow = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
          events->redraw = true;
          fWholeWindow = true;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

bool LiveWindow::PointerPosition(int32* x, int32* y) const {
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  *x = gx;
  *y = gy;
  return true;
}

}  // namespace umbra
