// One picture shared with the compositor (wl_shm, XRGB8888): written only
// while the compositor does not hold it, and knowing what it still lacks of
// the pictures shown in the others meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "SupportDefs.h"

struct wl_shm;
struct wl_buffer;

namespace umbra {

class ShmBuffer {
 public:
  // Throws a HostError (status 1) when the memory cannot be had. `format`
  // a WL_SHM_FORMAT_*; XRGB8888 (1) by default.
  ShmBuffer(wl_shm* shm, int32 width, int32 height, uint32_t format = 1);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* buffer() const { return fBuffer; }
  int32 width() const { return fWidth; }
  int32 height() const { return fHeight; }
  uint32_t* row(int32 y) const { return fPixels + static_cast<size_t>(y) * fWidth; }

  // Attached and not yet released: the compositor may be reading it.
  bool Busy() const { return fBusy; }
  void Attached() { fBusy = true; }

  // What changed in the pictures shown since this one was last written;
  // `whole` when that is all of it (new, or a write left unfinished).
  std::vector<PixelBox> owed;
  bool whole = true;

 private:
  wl_buffer* fBuffer = nullptr;
  uint32_t* fPixels = nullptr;
  size_t fBytes = 0;
  int32 fWidth, fHeight;
  bool fBusy = false;
};

}  // namespace umbra
