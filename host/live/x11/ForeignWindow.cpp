#include "live/x11/ForeignWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "live/x11/XMonitors.h"
#include "run/ModuleCall.h"

namespace umbra {

namespace {

// More rectangles than this go out coarser (see Canvas::ChangedBoxes):
// each is a request to the server.
constexpr size_t kMaxRects = 256;
// The most of the X image's pixels one request carries.
constexpr int64 kBandBytes = 1 << 20;
// The largest window shown through shared memory (4096 x 4096): a larger
// one (far beyond any screen) goes a band at a time, with no copy of its
// size.
constexpr int64 kMaxSharedBytes = int64{64} << 20;
// The longest a window's events wait to be read while the run waits for
// its next Draw or picture.
constexpr bigtime_t kEventDelay = 20000;

}  // namespace

ForeignWindow::ForeignWindow(unsigned long id) : fWindow(id) {
  Display* d = fDisplay.get();
  char idText[32];
  std::snprintf(idText, sizeof idText, "0x%lx", id);
  XWindowAttributes attributes;
  const Status ok = XGetWindowAttributes(d, id, &attributes);
  XSync(d, False);
  if (!ok || fErrors.Last() != 0)
    throw failure(std::string("no window with id ") + idText + " on display " + DisplayString(d));
  if (attributes.visual->c_class != TrueColor ||
      (attributes.depth != 15 && attributes.depth != 16 && attributes.depth != 24 && attributes.depth != 32))
    throw failure(std::string("window ") + idText + " has a visual other than 15-, 16-, 24- or 32-bit TrueColor");
  fSize = ViewSize{std::max(attributes.width, 1), std::max(attributes.height, 1)};
  fDepth = attributes.depth;
  fVisual = attributes.visual;
  // The monitor under the window's middle shows its pictures.
  int rootX = 0, rootY = 0;
  Window child = 0;
  if (XTranslateCoordinates(d, id, DefaultRootWindow(d), attributes.width / 2, attributes.height / 2, &rootX, &rootY,
                            &child)) {
    const std::vector<Monitor> monitors = list_monitors(d);
    if (const Monitor* m = monitor_at(monitors, rootX, rootY)) {
      fRefreshRate = m->refresh;
      fMonitor = m->name;
    }
  }
  fFormat = std::make_unique<PixelFormat>(attributes.visual->red_mask, attributes.visual->green_mask,
                                          attributes.visual->blue_mask);
  // Size changes, its end, and when what we drew was lost.
  XSelectInput(d, id, StructureNotifyMask | ExposureMask);
  fGC = XCreateGC(d, id, 0, nullptr);
  XSync(d, False);
  if (fErrors.Last() != 0) {
    // The window went meanwhile (a full-screen run ending as its monitor's
    // module starts). No destructor runs for a constructor that throws.
    XFreeGC(d, static_cast<GC>(fGC));
    fGC = nullptr;
    throw failure(std::string("cannot draw into window ") + idText);
  }
}

ForeignWindow::~ForeignWindow() {
  Display* d = fDisplay.get();
  fCanvasImage.reset();
  fShared.reset();
  if (fImage) {
    fImage->data = nullptr;  // the buffer is ours
    XDestroyImage(fImage);
  }
  if (fGC) XFreeGC(d, static_cast<GC>(fGC));
  if (!fGone) XSelectInput(d, fWindow, NoEventMask);
  XSync(d, False);
}

bool ForeignWindow::Gone() {
  if (fErrors.Last() == BadWindow || fErrors.Last() == BadDrawable) fGone = true;
  return fGone;
}

bool ForeignWindow::ShowShared(const Canvas& picture, const std::function<bool()>& stop) {
  const int32 w = fSize.width, h = fSize.height;
  if (fSharedRefused || static_cast<int64>(w) * h * 4 > kMaxSharedBytes) return false;
  bool whole = fWhole;
  if (!fShared || fShared->width() != w || fShared->height() != h) {
    fShared.reset();
    fShared = std::make_unique<XSharedImage>(fDisplay.get(), fVisual, fDepth, w, h);
    if (!fShared->ok()) {
      fShared.reset();
      fSharedRefused = true;
      return false;
    }
    whole = true;
  }
  // The last picture has been read before this one is written over it.
  fShared->Wait();
  PictureBands::Plan plan;
  plan.width = w;
  plan.height = h;
  plan.bandRows = PictureBands::RowsFor(kBandBytes, static_cast<int64>(w) * 4, h);
  plan.whole = whole;
  plan.maxBoxes = kMaxRects;
  fWhole = false;
  // Each band goes out once the next is packed, so that the last can ask
  // the server to say when it has read the picture.
  std::optional<PixelBox> packed;
  const auto put = [&](bool tell) {
    if (packed) fShared->Put(fWindow, fGC, packed->left, packed->top, packed->width, packed->height, tell);
  };
  const bool narrow = fShared->bitsPerPixel() == 16;
  const bool all = fBands.Send(picture, plan, [&] { return (stop && stop()) || Gone(); }, [&](const PictureBand& band) {
    if (narrow) {
      for (const PixelBox& r : *band.runs) fFormat->PackRow16(band.From(r), fShared->row16(r.top) + r.left, r.width);
    } else if (band.marks) {
      // The shared picture holds what was shown: the box goes out whole,
      // but only its marked runs are read and packed.
      fFormat->PackRuns(picture, *band.runs, reinterpret_cast<uint8_t*>(fShared->row(0)),
                        static_cast<size_t>(w) * sizeof(uint32_t));
    } else {
      for (const PixelBox& r : *band.runs) fFormat->PackRow(band.From(r), fShared->row(r.top) + r.left, r.width);
    }
    put(false);
    packed = band.area;
  });
  // What did not go out is still to do, should the run go on.
  if (!all) fWhole = true;
  put(all);
  return true;
}

void ForeignWindow::SayConverted(const char* why) {
  if (fSaidConverted) return;
  fSaidConverted = true;
  const char* module = ModuleCall::Module();
  std::string who = module ? module : "the module";
  if (!fMonitor.empty()) who += " on monitor " + fMonitor;
  std::fprintf(stderr, "umbra: %s: %s; each picture is converted on its way to the window\n", who.c_str(), why);
}

pixel_t* ForeignWindow::SharedPixels(ViewSize size) {
  // What an earlier call gave goes first: the caller let go of it.
  fCanvasImage.reset();
  if (Gone() || fDisplay.Lost()) return nullptr;
  // A picture of another size is fitted on its way out anyway.
  if (size.width != fSize.width || size.height != fSize.height) return nullptr;
  if (!fFormat->SameAsCanvas()) {
    SayConverted(fDepth < 24 ? "the display keeps 16-bit pixels" : "the display keeps its pixels in another order");
    return nullptr;
  }
  if (static_cast<int64>(size.width) * size.height * 4 > kMaxSharedBytes) {
    SayConverted("the window is too large to share with the X server");
    return nullptr;
  }
  if (!fSharedRefused) {
    fCanvasImage = std::make_unique<XSharedImage>(fDisplay.get(), fVisual, fDepth, size.width, size.height);
    if (!fCanvasImage->ok() || fCanvasImage->bitsPerPixel() != 32) {
      fCanvasImage.reset();
      fSharedRefused = true;
    }
  }
  if (!fCanvasImage) {
    SayConverted("the X server shares no memory with this program (MIT-SHM)");
    return nullptr;
  }
  // The picture goes out from its own memory from now on: no other of its size.
  fShared.reset();
  return reinterpret_cast<pixel_t*>(fCanvasImage->row(0));
}

pixel_t* ForeignWindow::WritablePixels() {
  if (!fCanvasImage) return nullptr;
  fCanvasImage->Wait();
  return reinterpret_cast<pixel_t*>(fCanvasImage->row(0));
}

void ForeignWindow::ShowInPlace(const Canvas& picture, const std::function<bool()>& stop) {
  // A copy's memory (the fade's pictures went through it) is not needed again.
  fShared.reset();
  PictureBands::Plan plan;
  plan.width = fSize.width;
  plan.height = fSize.height;
  // The server reads the memory itself: a box is one request, whatever its size.
  plan.bandRows = fSize.height;
  plan.whole = fWhole;
  plan.maxBoxes = kMaxRects;
  plan.runs = false;
  fWhole = false;
  // Each box goes out once the next is known, so that the last can ask the
  // server to say when it has read the picture.
  std::optional<PixelBox> last;
  const auto put = [&](bool tell) {
    if (last) fCanvasImage->Put(fWindow, fGC, last->left, last->top, last->width, last->height, tell);
  };
  const bool all = fBands.Send(picture, plan, [&] { return (stop && stop()) || Gone(); }, [&](const PictureBand& band) {
    put(false);
    last = band.area;
  });
  // What did not go out is still to do, should the run go on.
  if (!all) fWhole = true;
  put(all);
}

void ForeignWindow::Show(const Canvas& picture, const std::function<bool()>& stop) {
  fDisplay.ThrowIfLost();
  if (Gone()) return;
  if (fCanvasImage && picture.pixels() == reinterpret_cast<const pixel_t*>(fCanvasImage->row(0)) &&
      picture.width() == fSize.width && picture.height() == fSize.height) {
    ShowInPlace(picture, stop);
    fDisplay.ThrowIfLost();
    return;
  }
  if (ShowShared(picture, stop)) {
    fDisplay.ThrowIfLost();
    return;
  }
  Display* d = fDisplay.get();
  const int32 w = fSize.width, h = fSize.height;
  // Through the connection: an X image of a band of rows, no copy of the
  // window's size (it may be far larger than the screen).
  PictureBands::Plan plan;
  plan.width = w;
  plan.height = h;
  plan.bandRows = PictureBands::RowsFor(kBandBytes, static_cast<int64>(w) * 4, h);
  plan.whole = fWhole;
  plan.keeps = false;  // each band is packed whole into the image
  plan.maxBoxes = kMaxRects;
  if (!fImage || fImage->width != w || fImage->height != plan.bandRows) {
    if (fImage) {
      fImage->data = nullptr;
      XDestroyImage(fImage);
    }
    // Xlib knows the pixel size of the window's depth (32 bits, or 16 for
    // a 15- or 16-bit screen) and lays out the rows by it.
    fImage = XCreateImage(d, static_cast<Visual*>(fVisual), static_cast<unsigned>(fDepth), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(w), static_cast<unsigned>(plan.bandRows), 32, 0);
    if (!fImage) return;
    fBuffer.assign((static_cast<size_t>(fImage->bytes_per_line) * plan.bandRows + 3) / 4, 0);
    fImage->data = reinterpret_cast<char*>(fBuffer.data());
    // Our pixel values in our own byte order; Xlib swaps them if the server
    // wants the other one.
    fImage->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    plan.whole = true;
  }
  const int bits = fImage->bits_per_pixel;
  if (bits != 32 && bits != 16) return;
  fWhole = false;
  bool sent = false;
  const bool all = fBands.Send(picture, plan, [&] { return (stop && stop()) || Gone(); }, [&](const PictureBand& band) {
    const PixelBox& a = band.area;
    for (const PixelBox& r : *band.runs) {
      char* const row = fImage->data + static_cast<size_t>(r.top - a.top) * fImage->bytes_per_line;
      if (bits == 32) {
        fFormat->PackRow(band.From(r), reinterpret_cast<uint32_t*>(row) + r.left, r.width);
      } else {
        fFormat->PackRow16(band.From(r), reinterpret_cast<uint16_t*>(row) + r.left, r.width);
      }
    }
    XPutImage(d, fWindow, static_cast<GC>(fGC), fImage, a.left, 0, a.left, a.top, static_cast<unsigned>(a.width),
              static_cast<unsigned>(a.height));
    sent = true;
  });
  // What did not go out is still to do, should the run go on.
  if (!all) fWhole = true;
  if (sent || !all) XFlush(d);
  fDisplay.ThrowIfLost();
}

void ForeignWindow::Pump(bigtime_t wait, DisplayEvents* events) {
  Display* d = fDisplay.get();
  if (XPending(d) == 0 && wait > 0) {
    // The signals' wake-up, which ends the wait for a signal that came
    // before it began, and for a longer wait the connection. A short one
    // leaves the connection be: the server's word on each picture comes
    // just after it and would wake the process once more a picture; what
    // came meanwhile is read when the wait is over.
    pollfd fds[2] = {{TerminationSignals::WakeFd(), POLLIN, 0}, {ConnectionNumber(d), POLLIN, 0}};
    pollfd* first = fds[0].fd >= 0 ? fds : fds + 1;
    const nfds_t count = static_cast<nfds_t>(fds + (wait > kEventDelay ? 2 : 1) - first);
    const timespec ts{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    ppoll(first, count, &ts, nullptr);
  }
  Handle(events);
  fDisplay.ThrowIfLost();
}

void ForeignWindow::Handle(DisplayEvents* events) {
  Display* d = fDisplay.get();
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    // The server's word on a put, of either memory.
    const bool canvasHeard = fCanvasImage && fCanvasImage->Heard(event);
    if ((fShared && fShared->Heard(event)) || canvasHeard) continue;
    if (event.xany.window != fWindow) continue;
    switch (event.type) {
      case ConfigureNotify:
        if (event.xconfigure.width != fSize.width || event.xconfigure.height != fSize.height) {
          fSize = ViewSize{std::max(event.xconfigure.width, 1), std::max(event.xconfigure.height, 1)};
          events->resized = true;
        }
        events->redraw = true;
        fWhole = true;
        break;
      case Expose:
        events->redraw = true;
        fWhole = true;
        break;
      case DestroyNotify:
        fGone = true;
        break;
      case UnmapNotify:
      default:
        break;
    }
  }
  if (Gone()) events->quit = true;
}

}  // namespace umbra
