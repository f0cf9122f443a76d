#include "live/sdl/LiveWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/HostError.h"
#include "live/PictureFit.h"

namespace umbra {

namespace {

// The picture is compared and sent in tiles of this size.
constexpr int32 kTileWidth = 64;
constexpr int32 kTileHeight = 8;
// More rectangles than this go out one per row of tiles.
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw failure(std::string("cannot open a window: ") + SDL_GetError());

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

ViewSize LiveWindow::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(fWindow, &w, &h);
  return ViewSize{w > 0 ? w : 1, h > 0 ? h : 1};
}

void LiveWindow::Show(const Canvas& picture, const std::function<bool()>& stop) {
  SDL_Surface* surface = SDL_GetWindowSurface(fWindow);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const int32 w = surface->w, h = surface->h;

  // A picture of another size is fitted a row of tiles at a time, just
  // before that row is compared and sent.
  const bool fit = picture.width() != w || picture.height() != h;
  if (fit && (!fFitted || fFitted->width() != w)) fFitted = std::make_unique<Canvas>(w, kTileHeight);
  if (surface != fShownSurface || w != fShownWidth || h != fShownHeight) {
    fShownSurface = surface;
    fShownWidth = w;
    fShownHeight = h;
    fShown.assign(static_cast<size_t>(w) * h, 0);
    fWholeWindow = true;
  }
  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return;
  // Events taken while this picture goes out (through `stop`) may ask for
  // the next one whole.
  const bool whole = fWholeWindow;
  fWholeWindow = false;
  int32 top = 0;
  auto source = [&](int32 y) { return fit ? fFitted->row(y - top) : picture.row(y); };

  // The picture goes out in tiles: each run of changed tiles in a row of
  // tiles is one rectangle, so scattered small changes cost little.
  std::vector<SDL_Rect> rects;
  const size_t stride = static_cast<size_t>(w);
  auto changed = [&](int32 x, int32 bottom) {
    if (whole) return true;
    const size_t bytes = static_cast<size_t>(std::min(kTileWidth, w - x)) * sizeof(pixel_t);
    for (int32 y = top; y < bottom; ++y)
      if (std::memcmp(source(y) + x, &fShown[y * stride + x], bytes) != 0) return true;
    return false;
  };
  auto send = [&](int32 left, int32 right, int32 bottom) {
    const int32 columns = right - left, rows = bottom - top;
    SDL_ConvertPixels(columns, rows, SDL_PIXELFORMAT_RGBA32, source(top) + left,
                      static_cast<int>(stride * sizeof(pixel_t)), surface->format->format,
                      static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(top) * surface->pitch +
                          static_cast<size_t>(left) * surface->format->BytesPerPixel,
                      surface->pitch);
    for (int32 y = top; y < bottom; ++y)
      std::memcpy(&fShown[y * stride + left], source(y) + left, static_cast<size_t>(columns) * sizeof(pixel_t));
    rects.push_back(SDL_Rect{left, top, columns, rows});
  };
  for (; top < h; top += kTileHeight) {
    if (stop && stop()) {
      // What went out is shown; what did not is still to do.
      if (whole) fWholeWindow = true;
      break;
    }
    const int32 bottom = std::min(h, top + kTileHeight);
    if (fit) fit_picture_rows(picture, h, top, bottom - top, fFitted.get());
    int32 runStart = -1;
    for (int32 x = 0; x < w; x += kTileWidth) {
      if (changed(x, bottom)) {
        if (runStart < 0) runStart = x;
      } else if (runStart >= 0) {
        send(runStart, x, bottom);
        runStart = -1;
      }
    }
    if (runStart >= 0) send(runStart, w, bottom);
  }
  if (locked) SDL_UnlockSurface(surface);
  if (rects.empty()) return;
  if (rects.size() > kMaxRects) {
    // Too many requests: one rectangle per row of tiles instead.
    std::vector<SDL_Rect> rows;
    for (const SDL_Rect& r : rects) {
      if (!rows.empty() && rows.back().y == r.y)
        SDL_UnionRect(&rows.back(), &r, &rows.back());
      else
        rows.push_back(r);
    }
    rects.swap(rows);
  }
  SDL_UpdateWindowSurfaceRects(fWindow, rects.data(), static_cast<int>(rects.size()));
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
