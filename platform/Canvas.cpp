// The canvas's pixel storage: its memory and its making.
#include "Canvas.h"

#include <algorithm>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "CanvasCore.h"

namespace umbra {

using canvas_core::kMaxSide;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {

// Large pages are 2 MiB here; smaller pictures gain nothing from them.
constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace
#endif

void* large_page_allocate(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= 2 * kLargePage) {
    const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = ::operator new(rounded, std::align_val_t{kLargePage});
    // Only a request: where the system has none to give, the small pages
    // serve as before.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void large_page_free(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= 2 * kLargePage) {
    ::operator delete(p, std::align_val_t{kLargePage});
    return;
  }
#endif
  ::operator delete(p);
}

Canvas::Canvas(int32 width, int32 height) : Canvas(width, height, nullptr) {}

Canvas::Canvas(int32 width, int32 height, pixel_t* storage)
    : fWidth(std::clamp<int32>(width, 0, kMaxSide)),
      fHeight(std::clamp<int32>(height, 0, kMaxSide)),
      fColumns64(static_cast<uint64>(fWidth)),
      fRows64(static_cast<uint64>(fHeight)),
      fPixels(storage ? CanvasStorage(storage, static_cast<size_t>(fWidth) * fHeight)
                      : CanvasStorage(static_cast<size_t>(fWidth) * fHeight, pack_opaque(rgb_color{0, 0, 0, 255}))),
      fMarks((fPixels.size() >> kSegmentShift) + 1, 0),
      fTiles(((static_cast<size_t>(fWidth) >> kTileColumnShift) + 1) *
                 ((static_cast<size_t>(fHeight) >> kTileRowShift) + 1),
             0),
      fTileColumns64((static_cast<uint64>(fWidth) >> kTileColumnShift) + 1) {
  // Given memory holds whatever it held: a new canvas is plain black.
  if (storage) std::fill(fPixels.begin(), fPixels.end(), fPlainColour);
}

}  // namespace umbra
