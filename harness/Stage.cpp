/*
 * Puts a white-on-black view on a canvas under a virtual clock, and reads back pixels and logged
 * draw calls. Stage and TraceCapture each register a pointer to their own state when built and
 * withdraw it when destroyed, so they must outlive the drawing they observe.
 */
#include "Stage.h"

#include <cstdlib>

#include "Trace.h"
#include "private/HostHooks.h"

namespace umbra::test {

// BRect edges are inclusive: a width of 640 needs a right edge of 639.
Stage::Stage(int32 width, int32 height)
    : fCanvas(width, height),
      fWindow(BRect(0, 0, width - 1, height - 1)),
      fView(std::make_unique<BView>(BRect(0, 0, width - 1, height - 1), "stage", 0, 0)) {
  ViewHooks::SetCanvas(*fView, &fCanvas);
  ViewHooks::SetWindow(*fView, &fWindow);
  fView->SetHighColor(255, 255, 255);
  fView->SetLowColor(0, 0, 0);
  fCanvas.Fill(pack_opaque(rgb_color{0, 0, 0, 255}));
  set_clock(&fClock);
}

Stage::~Stage() { set_clock(nullptr); }

std::vector<std::pair<int32, int32>> Stage::PixelsNot(rgb_color background) const {
  std::vector<std::pair<int32, int32>> out;
  const pixel_t bg = pack_opaque(background);
  for (int32 y = 0; y < fCanvas.height(); ++y)
    for (int32 x = 0; x < fCanvas.width(); ++x)
      if (fCanvas.at(x, y) != bg) out.emplace_back(x, y);
  return out;
}

int64 Stage::CountPixels(rgb_color color) const {
  const pixel_t p = pack_opaque(color);
  int64 n = 0;
  const size_t total = static_cast<size_t>(fCanvas.width()) * fCanvas.height();
  for (size_t i = 0; i < total; ++i) n += fCanvas.pixels()[i] == p;
  return n;
}

TraceCapture::TraceCapture() {
  fStream = open_memstream(&fBuffer, &fSize);
  trace::set_output(fStream);
}

TraceCapture::~TraceCapture() {
  // The trace lets go of the stream before it closes.
  trace::set_output(nullptr);
  std::fclose(fStream);
  std::free(fBuffer);
}

std::vector<std::string> TraceCapture::Lines() {
  // Only a flush brings fBuffer and fSize up to date.
  std::fflush(fStream);
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < fSize; ++i) {
    if (fBuffer[i] == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += fBuffer[i];
    }
  }
  // Text after the last newline is dropped: "a\nb" gives just "a".
  return lines;
}

}  // namespace umbra::test
