// The memory a canvas's pixels live in: its own, or memory given to it (a
// display's, which the display reads where it is, so that a picture goes
// out with no copy).
#pragma once

#include <cstddef>
#include <vector>

#include "SupportDefs.h"

namespace umbra {

// Memory for a large picture in the processor's large pages where the
// system gives them on request: a module plotting scattered pixels, and a
// display copying them out, would otherwise miss the address cache at
// nearly every one.
void* large_page_allocate(size_t bytes);
void large_page_free(void* p, size_t bytes);

template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(large_page_allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { large_page_free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const { return true; }
};

class CanvasStorage {
 public:
  CanvasStorage() = default;
  // `count` pixels of its own, each `fill`.
  CanvasStorage(size_t count, uint32 fill) : fOwn(count, fill), fData(fOwn.data()), fSize(count) {}
  // The `count` pixels at `given`, which stay the giver's: never freed
  // here, and they must outlive this storage (or its next Move).
  CanvasStorage(uint32* given, size_t count) : fData(given), fSize(count) {}
  // A copy always has memory of its own (given memory belongs to one
  // canvas); a move takes the memory along and leaves an empty storage.
  CanvasStorage(const CanvasStorage& other) : fOwn(other.begin(), other.end()), fData(fOwn.data()), fSize(other.fSize) {}
  CanvasStorage& operator=(const CanvasStorage& other) {
    if (this != &other) {
      fOwn.assign(other.begin(), other.end());
      fData = fOwn.data();
      fSize = other.fSize;
    }
    return *this;
  }
  CanvasStorage(CanvasStorage&& other) noexcept
      : fOwn(std::move(other.fOwn)), fData(other.fData), fSize(other.fSize) {
    other.Forget();
  }
  CanvasStorage& operator=(CanvasStorage&& other) noexcept {
    if (this != &other) {
      fOwn = std::move(other.fOwn);
      fData = other.fData;
      fSize = other.fSize;
      other.Forget();
    }
    return *this;
  }

  uint32* data() const { return fData; }
  size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  uint32* begin() const { return fData; }
  uint32* end() const { return fData + fSize; }
  // Whether the memory is given, not the storage's own.
  bool given() const { return fData != nullptr && fOwn.empty(); }
  // The pixels are from now on the `size()` pixels at `given` (memory the
  // caller has brought up to date with them); memory of its own goes.
  void Move(uint32* given) {
    fOwn = {};
    fData = given;
  }

 private:
  void Forget() {
    fOwn = {};
    fData = nullptr;
    fSize = 0;
  }

  std::vector<uint32, LargePageAllocator<uint32>> fOwn;
  uint32* fData = nullptr;
  size_t fSize = 0;
};

}  // namespace umbra
