#include "live/x11/XSharedImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "live/x11/XErrorTrap.h"

namespace umbra {

XSharedImage::XSharedImage(Display* d, void* visual, int depth, int width, int height)
    : fDisplay(d), fWidth(width), fHeight(height) {
  if (!XShmQueryExtension(d) || width <= 0 || height <= 0) return;
  auto* info = new XShmSegmentInfo{};
  XImage* image = XShmCreateImage(d, static_cast<Visual*>(visual), static_cast<unsigned>(depth), ZPixmap, nullptr,
                                  info, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr || (image->bits_per_pixel != 32 && image->bits_per_pixel != 16) ||
      image->bytes_per_line != width * (image->bits_per_pixel / 8)) {
    if (image) XDestroyImage(image);
    delete info;
    return;
  }
  info->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  if (info->shmid < 0) {
    XDestroyImage(image);
    delete info;
    return;
  }
  info->shmaddr = image->data = static_cast<char*>(shmat(info->shmid, nullptr, 0));
  // Gone once both sides let go, however the program ends (SIGKILL too):
  // from here on nothing of it outlives the two attachments. The server
  // may still attach it (the system lets a segment marked so be attached
  // until its last user detaches).
  shmctl(info->shmid, IPC_RMID, nullptr);
  if (info->shmaddr == reinterpret_cast<char*>(-1)) {
    image->data = nullptr;
    XDestroyImage(image);
    delete info;
    return;
  }
  info->readOnly = False;
  Bool attached = False;
  int attachError = 0;
  {
    // An attach the server refuses (a server on another machine cannot see
    // our memory) is an answer, not the end of the program.
    XErrorTrap errors;
    attached = XShmAttach(d, info);
    XSync(d, False);
    attachError = errors.Last();
  }
  if (!attached || attachError != 0) {
    shmdt(info->shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    delete info;
    return;
  }
  // Our pixel values in our own byte order.
  image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
  fImage = image;
  fInfo = info;
  fCompletion = XShmGetEventBase(d) + ShmCompletion;
  fData = image->data;
  fBits = image->bits_per_pixel;
}

XSharedImage::~XSharedImage() {
  if (!fImage) return;
  auto* info = static_cast<XShmSegmentInfo*>(fInfo);
  XShmDetach(fDisplay, info);
  XSync(fDisplay, False);
  shmdt(info->shmaddr);
  fImage->data = nullptr;
  XDestroyImage(fImage);
  delete info;
}

void XSharedImage::Put(unsigned long window, void* gc, int x, int y, int width, int height, bool tell) {
  XShmPutImage(fDisplay, window, static_cast<GC>(gc), fImage, x, y, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), tell ? True : False);
  fAsked = fAsked || tell;
  fUntold = !tell;
  // Sent now: the server copies while the process does the rest.
  if (tell) XFlush(fDisplay);
}

bool XSharedImage::Heard(const XEvent& event) {
  if (!fImage || event.type != fCompletion) return false;
  // Only the word on this image's memory: one on an image of the window's
  // size before a resize can come after this image's first put.
  if (reinterpret_cast<const XShmCompletionEvent&>(event).shmseg == static_cast<XShmSegmentInfo*>(fInfo)->shmseg)
    fAsked = false;
  return true;
}

void XSharedImage::Wait() {
  XEvent event;
  // The word usually came while the process slept: a look, not a round trip.
  while (fAsked && !fUntold && XCheckTypedEvent(fDisplay, fCompletion, &event)) Heard(event);
  if (!fAsked && !fUntold) return;
  // A put the server refused (the window went) never gets its word; the
  // round trip says that everything before it was read all the same.
  XSync(fDisplay, False);
  while (XCheckTypedEvent(fDisplay, fCompletion, &event)) {
    // Read, and now no longer news.
  }
  fAsked = fUntold = false;
}

}  // namespace umbra
