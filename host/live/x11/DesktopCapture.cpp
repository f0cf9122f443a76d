#include "live/x11/DesktopCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

#include "live/PixelFormat.h"
#include "live/x11/XErrorTrap.h"

namespace umbra {

namespace {

// The most of the screen's pixels one reply carries.
constexpr int64 kBandBytes = 1 << 20;

// An image of rows top .. top + rows - 1 of the screen into the canvas.
void copy_rows(XImage& image, const Visual& visual, int top, int rows, Canvas* canvas) {
  const PixelFormat format(image.red_mask ? image.red_mask : visual.red_mask,
                           image.green_mask ? image.green_mask : visual.green_mask,
                           image.blue_mask ? image.blue_mask : visual.blue_mask);
  const int width = canvas->width();
  const bool direct = image.bits_per_pixel == 32 &&
                      image.byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
  for (int y = 0; y < rows; ++y) {
    pixel_t* out = canvas->WritableRow(top + y);
    if (direct) {
      const auto* in = reinterpret_cast<const uint32_t*>(image.data + static_cast<long>(y) * image.bytes_per_line);
      if (format.SameAsCanvas()) {
        // The screen keeps the canvas's own order: its pixels, made opaque.
        for (int x = 0; x < width; ++x) out[x] = in[x] | kPixelAlphaMask;
      } else {
        for (int x = 0; x < width; ++x) out[x] = format.Unpack(in[x]);
      }
    } else {
      for (int x = 0; x < width; ++x) out[x] = format.Unpack(XGetPixel(&image, x, y));
    }
  }
}

}  // namespace

std::optional<Canvas> capture_desktop(std::string* why, const std::function<bool()>& stop) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    if (why) *why = "$DISPLAY is not set";
    return std::nullopt;
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    if (why) *why = std::string("cannot open display ") + name;
    return std::nullopt;
  }
  std::optional<Canvas> result;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  Visual* visual = DefaultVisual(display, screen);
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    if (why) *why = "the display's visual is not TrueColor";
  } else {
    // A band of rows at a time: replies of a sane size, no second copy of
    // the whole screen beside the picture, and a look at `stop` between.
    const int bandRows = std::clamp(static_cast<int>(kBandBytes / (static_cast<int64>(width) * 4)), 1, height);
    // A request the server refuses must not end the program.
    XErrorTrap errors;
    Canvas canvas(width, height);
    bool whole = true;
    for (int top = 0; top < height && whole; top += bandRows) {
      if (stop && stop()) {
        if (why) *why = "stopped";
        whole = false;
        continue;
      }
      const int rows = std::min(bandRows, height - top);
      XImage* image = XGetImage(display, root, 0, top, static_cast<unsigned>(width), static_cast<unsigned>(rows),
                                AllPlanes, ZPixmap);
      if (image == nullptr || errors.Last() != 0) {
        if (why) *why = "the server refused to hand out the root window's picture";
        whole = false;
      } else {
        copy_rows(*image, *visual, top, rows, &canvas);
      }
      if (image) XDestroyImage(image);
    }
    if (whole) result = std::move(canvas);
  }
  XCloseDisplay(display);
  return result;
}

}  // namespace umbra
