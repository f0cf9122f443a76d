/*
 * Global new and delete are replaced here by forms that share one malloc-backed path, where the
 * peak size is noted before a request is granted or refused. A test resets the peak, runs the code
 * it watches and then reads the peak back.
 */
#include "AllocationWatch.h"

#include <cstdlib>
#include <new>

namespace {

size_t g_largestAllocation = 0;

void* Allocate(size_t size) {
  // Noted before the limit check, so a refused request still shows up as the largest.
  if (size > g_largestAllocation) g_largestAllocation = size;
  if (size > umbra::test::kRefusedAllocation) return nullptr;
  // malloc(0) may return null, which the throwing forms would turn into bad_alloc, so zero bytes
  // become one.
  return std::malloc(size ? size : 1);
}

// Out of line, so that the compiler does not pair a free it sees with a new.
__attribute__((noinline)) void Release(void* p) noexcept { std::free(p); }

}  // namespace

namespace umbra::test {

size_t LargestAllocation() { return g_largestAllocation; }
void ResetLargestAllocation() { g_largestAllocation = 0; }

}  // namespace umbra::test

void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
