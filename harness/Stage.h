// A view on a canvas with the virtual clock installed: the room a test or a
// benchmark runs a module or a drawing call in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "run/VirtualClock.h"
#include "View.h"
#include "Window.h"

namespace umbra::test {

// The virtual clock that also keeps what modules asked of it.
class SnoozeLog : public VirtualClock {
 public:
  status_t Snooze(bigtime_t microseconds) override {
    ++fCount;
    // Only the first pauses are kept: a long run would otherwise grow this
    // list without bound.
    if (fSnoozes.size() < 100000) fSnoozes.push_back(microseconds);
    return VirtualClock::Snooze(microseconds);
  }
  int64 SnoozeCount() const { return fCount; }
  const std::vector<bigtime_t>& Snoozes() const { return fSnoozes; }
  void ForgetSnoozes() {
    fSnoozes.clear();
    fCount = 0;
  }

 private:
  int64 fCount = 0;
  std::vector<bigtime_t> fSnoozes;
};

class Stage {
 public:
  Stage(int32 width, int32 height);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  BView& view() { return *fView; }
  BView* operator->() { return fView.get(); }
  Canvas& canvas() { return fCanvas; }
  SnoozeLog& clock() { return fClock; }

  rgb_color pixel(int32 x, int32 y) const { return unpack(fCanvas.at(x, y)); }
  // Pixels that differ from `background`, as (x, y) pairs in row order.
  std::vector<std::pair<int32, int32>> PixelsNot(rgb_color background) const;
  int64 CountPixels(rgb_color color) const;

 private:
  Canvas fCanvas;
  BWindow fWindow;
  std::unique_ptr<BView> fView;
  SnoozeLog fClock;
};

// Collects the draw-call log while it lives.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  // The lines logged so far (without newlines).
  std::vector<std::string> Lines();

 private:
  char* fBuffer = nullptr;
  size_t fSize = 0;
  std::FILE* fStream = nullptr;
};

}  // namespace umbra::test
