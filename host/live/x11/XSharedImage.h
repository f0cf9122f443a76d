// An X image whose pixels live in memory shared with the server (MIT-SHM):
// a picture goes to a window without passing through the connection, so a
// full-screen picture costs a copy in the server, not a write, a read and a
// copy.
#pragma once

#include <cstdint>

struct _XDisplay;
struct _XImage;
union _XEvent;

namespace umbra {

class XSharedImage {
 public:
  // width x height pixels of the depth's size, 32 or 16 bits (a 15- or
  // 16-bit screen's), rows one after another. Check ok(): false when the
  // server has no MIT-SHM, is on another machine, the memory cannot be had,
  // or the depth's pixels are of another size.
  XSharedImage(_XDisplay* display, void* visual, int depth, int width, int height);
  ~XSharedImage();
  XSharedImage(const XSharedImage&) = delete;
  XSharedImage& operator=(const XSharedImage&) = delete;

  bool ok() const { return fImage != nullptr; }
  int width() const { return fWidth; }
  int height() const { return fHeight; }
  // 32 or 16.
  int bitsPerPixel() const { return fBits; }
  // The pixels, rows one after another, `width` to a row: row() of 32-bit
  // pixels, row16() of 16-bit ones.
  uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(fData) + static_cast<long>(y) * fWidth; }
  uint16_t* row16(int y) { return reinterpret_cast<uint16_t*>(fData) + static_cast<long>(y) * fWidth; }

  // The box of the image to the same place in the window. With `tell`, the
  // server says when it has read it, and so all put before it: the last
  // box of a picture asks, so that the next picture seldom has to wait.
  void Put(unsigned long window, void* gc, int x, int y, int width, int height, bool tell);
  // An event read from the connection: true when it is the server's word
  // on a put, this image's or an earlier one's (it is then taken care of
  // here).
  bool Heard(const _XEvent& event);
  // Returns once the server has read everything put so far: only then may
  // those pixels change. Where the server's word has come, at once.
  void Wait();

 private:
  _XDisplay* fDisplay;
  _XImage* fImage = nullptr;
  void* fInfo = nullptr;  // XShmSegmentInfo
  char* fData = nullptr;
  int fWidth = 0, fHeight = 0;
  int fBits = 32;
  int fCompletion = -1;  // the type of the server's word on a put
  bool fAsked = false;   // a put with `tell` whose word has not come
  bool fUntold = false;  // puts without `tell` since the last with it
};

}  // namespace umbra
