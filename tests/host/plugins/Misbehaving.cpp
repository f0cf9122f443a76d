// A plug-in that goes wrong in one call, the way a faulty module does: it
// crashes, throws, calls exit or hangs. The build makes one file per case
// (tests/host/plugins/CMakeLists.txt) with
//   MISBEHAVE_IN   the call: kFactory, kConstructor, kStartSaver, kDraw,
//                  kSupplyInfo;
//   MISBEHAVE_HOW  what it does there: kCrash (a null write), kAbort,
//                  kThrow (a std::runtime_error), kThrowInt, kExit (status 3),
//                  kHang; kCloseAndHang (closes every descriptor it was
//                  given, then hangs); kFakeProgress (writes "call Draw"
//                  lines to every descriptor it may have been given, every
//                  100 ms, for ever); kForkAway (starts a process that hides
//                  from its parent's descriptors and stays, its id written
//                  as a file name into $MISBEHAVE_PID_DIR, then goes on);
//                  kForkAndHang (the same, then hangs); kShout (2 GiB to
//                  standard error, then goes on); kShoutAndCrash (10 MiB
//                  of lines to standard error, one with a terminal escape
//                  last, then crashes);
//   MISBEHAVE_FRAME the Draw that goes wrong (default 1);
//   MISBEHAVE_RANDOMIZABLE  to declare itself randomizable.
// It saves one field, "count", as its record holds it (default 1).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Message.h"
#include "ScreenSaver.h"
#include "View.h"

namespace {

enum Call { kFactory, kConstructor, kStartSaver, kDraw, kSupplyInfo };
enum How {
  kCrash,
  kAbort,
  kThrow,
  kThrowInt,
  kExit,
  kHang,
  kCloseAndHang,
  kFakeProgress,
  kForkAway,
  kForkAndHang,
  kShout,
  kShoutAndCrash
};

void write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// A process of its own that outlives the module's unless something ends
// it: it lets go of every descriptor, so that nobody waiting for a pipe to
// close notices it, and says who it is in a file name.
void fork_away() {
  const pid_t pid = ::fork();
  if (pid != 0) return;
  ::close_range(0, ~0U, 0);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  ::dup2(null, 2);
  if (const char* dir = std::getenv("MISBEHAVE_PID_DIR")) {
    const std::string name = std::string(dir) + "/" + std::to_string(::getpid());
    ::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0600));
  }
  for (;;) ::pause();
}

[[noreturn]] void hang() {
  for (;;) ::pause();
}

void crash() {
  // Volatile both, so that the compiler neither drops the write nor sees
  // the null and makes a trap of it.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

#ifndef MISBEHAVE_FRAME
#define MISBEHAVE_FRAME 1
#endif

void misbehave(Call where) {
  if (where != MISBEHAVE_IN) return;
  switch (MISBEHAVE_HOW) {
    case kCrash: crash(); break;
    case kAbort: std::abort();
    case kThrow: throw std::runtime_error("misbehaving on purpose");
    case kThrowInt: throw 42;
    case kExit: std::exit(3);
    case kHang: hang();
    case kCloseAndHang:
      ::close_range(3, ~0U, 0);
      hang();
    case kFakeProgress:
      for (;;) {
        for (int fd = 3; fd < 64; ++fd) (void)!::write(fd, "call Draw\n", 10);
        ::usleep(100000);
      }
    case kForkAway: fork_away(); break;
    case kForkAndHang:
      fork_away();
      hang();
    case kShout: {
      static char noise[1 << 20];
      std::memset(noise, 'x', sizeof noise);
      noise[sizeof noise - 1] = '\n';
      for (int i = 0; i < 2048; ++i) write_all(2, noise, sizeof noise);
      break;
    }
    case kShoutAndCrash: {
      char line[64];
      for (int i = 0; i < 400000; ++i) {
        const int n = std::snprintf(line, sizeof line, "noise line %d, and some more of it\n", i);
        write_all(2, line, static_cast<size_t>(n));
      }
      const char last[] = "last words \x1b]0;owned\x07\n";
      write_all(2, last, sizeof last - 1);
      crash();
      break;
    }
  }
}

class Misbehaving : public BScreenSaver {
 public:
  Misbehaving(BMessage* settings, image_id image) : BScreenSaver(settings, image) {
    misbehave(kConstructor);
    if (settings->FindInt32("count", &fCount) != B_OK) fCount = 1;
    SetTickSize(10000);
  }

  status_t StartSaver(BView*, bool) override {
    misbehave(kStartSaver);
    return B_OK;
  }

  void Draw(BView* view, int32 frame) override {
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    if (frame == MISBEHAVE_FRAME) misbehave(kDraw);
  }

  void SupplyInfo(BMessage* info) const override {
    misbehave(kSupplyInfo);
#ifdef MISBEHAVE_RANDOMIZABLE
    info->AddBool("randomizable", true);
#else
    (void)info;
#endif
  }

  status_t SaveState(BMessage* into) const override {
    into->AddInt32("count", fCount);
    return B_OK;
  }

 private:
  int32 fCount = 1;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BScreenSaver* instantiate_screen_saver(BMessage* settings,
                                                                                        image_id image) {
  misbehave(kFactory);
  return new Misbehaving(settings, image);
}
