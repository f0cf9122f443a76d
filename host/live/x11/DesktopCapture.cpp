#include "live/x11/DesktopCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "live/x11/XPixelFormat.h"

namespace umbra {

namespace {

int g_captureError = 0;

int note_error(Display*, XErrorEvent* event) {
  g_captureError = event->error_code;
  return 0;
}

}  // namespace

std::optional<Canvas> capture_desktop(std::string* why) {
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
    // A request the server refuses must not end the program.
    g_captureError = 0;
    XErrorHandler previous = XSetErrorHandler(note_error);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr || g_captureError != 0) {
      if (why) *why = "the server refused to hand out the root window's picture";
    } else {
      const XPixelFormat format(image->red_mask ? image->red_mask : visual->red_mask,
                                image->green_mask ? image->green_mask : visual->green_mask,
                                image->blue_mask ? image->blue_mask : visual->blue_mask);
      Canvas canvas(width, height);
      const bool direct = image->bits_per_pixel == 32 && image->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
      for (int y = 0; y < height; ++y) {
        pixel_t* out = canvas.row(y);
        if (direct) {
          const auto* in = reinterpret_cast<const uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
          for (int x = 0; x < width; ++x) out[x] = format.FromX(in[x]);
        } else {
          for (int x = 0; x < width; ++x) out[x] = format.FromX(XGetPixel(image, x, y));
        }
      }
      result = std::move(canvas);
    }
    if (image) XDestroyImage(image);
  }
  XCloseDisplay(display);
  return result;
}

}  // namespace umbra
