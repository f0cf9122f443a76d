/*
 * Makes a picture from anonymous memory that is mapped here and handed to the compositor by
 * descriptor, so both sides see the same pixels. Attached sets the busy flag and the compositor's
 * release event clears it.
 */
#include "live/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/HostError.h"

namespace umbra {

namespace {

// `data` is the address of the picture's fBusy, so the object must stay where it was made.
const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer*) { *static_cast<bool*>(data) = false; },
};

}  // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, int32 width, int32 height, uint32_t format) : fWidth(width), fHeight(height) {
  fBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  const int fd = ::memfd_create("umbra-picture", MFD_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(fBytes)) != 0) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw failure("cannot make a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                  " to share with the Wayland compositor: " + why);
  }
  void* memory = ::mmap(nullptr, fBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw failure("cannot map a picture to share with the Wayland compositor: " + why);
  }
  fPixels = static_cast<uint32_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(fBytes));
  fBuffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, format);
  // The buffer keeps the pool's memory alive and the mapping does not need the descriptor, so pool
  // and descriptor can both go at once.
  wl_shm_pool_destroy(pool);
  ::close(fd);
  wl_buffer_add_listener(fBuffer, &kBufferListener, &fBusy);
}

ShmBuffer::~ShmBuffer() {
  if (fBuffer) wl_buffer_destroy(fBuffer);
  if (fPixels) ::munmap(fPixels, fBytes);
}

}  // namespace umbra
