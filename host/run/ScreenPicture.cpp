#include "run/ScreenPicture.h"

#include <algorithm>
#include <cstring>

namespace umbra {

namespace {

struct Shade {
  uint8 r, g, b;
};

pixel_t pixel(Shade s) { return pack_opaque(rgb_color{s.r, s.g, s.b, 255}); }

// The picture is laid out on a 1000 x 1000 grid and scaled to the canvas, so
// it looks the same at every size.
class Painter {
 public:
  explicit Painter(Canvas* canvas) : fCanvas(canvas) {}

  int32 X(int32 u) const { return static_cast<int32>(static_cast<int64>(u) * fCanvas->width() / 1000); }
  int32 Y(int32 v) const { return static_cast<int32>(static_cast<int64>(v) * fCanvas->height() / 1000); }

  // Grid coordinates, right and bottom exclusive; at least one pixel.
  void Box(int32 u0, int32 v0, int32 u1, int32 v1, Shade s) {
    int32 x0 = X(u0), y0 = Y(v0), x1 = std::max(X(u1), x0 + 1), y1 = std::max(Y(v1), y0 + 1);
    x0 = std::clamp(x0, 0, fCanvas->width());
    x1 = std::clamp(x1, 0, fCanvas->width());
    y0 = std::clamp(y0, 0, fCanvas->height());
    y1 = std::clamp(y1, 0, fCanvas->height());
    const pixel_t p = pixel(s);
    for (int32 y = y0; y < y1; ++y) {
      pixel_t* const row = fCanvas->WritableRow(y);
      std::fill(row + x0, row + x1, p);
    }
  }

  void Disc(int32 cu, int32 cv, int32 radiusU, Shade s) {
    const int32 cx = X(cu), cy = Y(cv);
    const int32 r = std::max<int32>(1, X(radiusU));
    const pixel_t p = pixel(s);
    for (int32 y = std::max(0, cy - r); y <= std::min(fCanvas->height() - 1, cy + r); ++y) {
      for (int32 x = std::max(0, cx - r); x <= std::min(fCanvas->width() - 1, cx + r); ++x) {
        const int64 dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy <= static_cast<int64>(r) * r) fCanvas->WritableRow(y)[x] = p;
      }
    }
  }

  // A window: frame, title bar with three buttons, client area and a few
  // bars standing for its content.
  void Window(int32 u0, int32 v0, int32 u1, int32 v1, Shade title, Shade body) {
    Box(u0 - 3, v0 - 3, u1 + 3, v1 + 3, Shade{40, 40, 48});
    Box(u0, v0, u1, v0 + 40, title);
    for (int32 i = 0; i < 3; ++i) {
      const Shade button[3] = {{236, 96, 86}, {240, 190, 70}, {110, 196, 90}};
      Disc(u1 - 20 - 30 * i, v0 + 20, 9, button[i]);
    }
    Box(u0, v0 + 40, u1, v1, body);
    const int32 width = u1 - u0;
    for (int32 line = 0; v0 + 70 + line * 36 < v1 - 20; ++line) {
      const int32 length = width * (55 + (line * 37) % 40) / 100;
      Box(u0 + 24, v0 + 62 + line * 36, u0 + 24 + length - 48, v0 + 74 + line * 36,
          Shade{static_cast<uint8>(body.r / 2), static_cast<uint8>(body.g / 2), static_cast<uint8>(body.b / 2)});
    }
  }

 private:
  Canvas* fCanvas;
};

}  // namespace

Canvas builtin_screen_picture(int32 width, int32 height) {
  Canvas canvas(width, height);
  paint_builtin_screen(&canvas);
  return canvas;
}

void paint_builtin_screen(Canvas* target) {
  Canvas& canvas = *target;
  const int32 width = canvas.width(), height = canvas.height();
  // A deep blue to teal sky, brighter towards the horizon.
  for (int32 y = 0; y < height; ++y) {
    const int32 t = height > 1 ? y * 255 / (height - 1) : 0;
    const pixel_t p = pixel(Shade{static_cast<uint8>(20 + t / 5), static_cast<uint8>(50 + t / 2),
                                  static_cast<uint8>(110 + t / 3)});
    std::fill_n(canvas.WritableRow(y), width, p);
  }
  Painter paint(target);
  paint.Disc(820, 180, 70, Shade{250, 214, 120});  // a sun in the wallpaper

  // Desktop icons down the left edge.
  const Shade icons[4] = {{230, 230, 236}, {250, 200, 80}, {120, 200, 250}, {240, 120, 120}};
  for (int32 i = 0; i < 4; ++i) {
    paint.Box(30, 40 + i * 120, 90, 110 + i * 120, icons[i]);
    paint.Box(36, 96 + i * 120, 84, 104 + i * 120, Shade{60, 60, 70});
  }

  paint.Window(160, 90, 640, 560, Shade{70, 110, 180}, Shade{238, 238, 232});
  paint.Window(420, 300, 930, 780, Shade{150, 70, 120}, Shade{250, 246, 220});
  paint.Window(220, 620, 520, 880, Shade{60, 140, 90}, Shade{224, 238, 226});

  // The panel along the bottom with a menu button and a clock-like block.
  paint.Box(0, 935, 1000, 1000, Shade{34, 34, 40});
  paint.Box(10, 948, 80, 988, Shade{90, 170, 230});
  for (int32 i = 0; i < 4; ++i) paint.Box(110 + i * 110, 950, 205 + i * 110, 986, Shade{70, 70, 84});
  paint.Box(900, 950, 985, 986, Shade{200, 200, 210});
}

void show_picture(const Canvas& picture, Canvas* onto) {
  const int32 w = onto->width(), h = onto->height();
  if (picture.width() == w && picture.height() == h) {
    std::memcpy(onto->WritablePixels(), picture.pixels(), static_cast<size_t>(w) * h * sizeof(pixel_t));
    return;
  }
  for (int32 y = 0; y < h; ++y) {
    // Each pixel takes the source pixel under its centre.
    const int32 sy = static_cast<int32>((2 * static_cast<int64>(y) + 1) * picture.height() / (2 * h));
    const pixel_t* src = picture.row(sy);
    pixel_t* dst = onto->WritableRow(y);
    for (int32 x = 0; x < w; ++x) dst[x] = src[(2 * static_cast<int64>(x) + 1) * picture.width() / (2 * w)];
  }
}

Canvas preview_screen_picture(const Canvas* given) {
  constexpr int32 kWidth = 640;
  constexpr int32 kHeight = 480;
  return given ? *given : builtin_screen_picture(kWidth, kHeight);
}

}  // namespace umbra
