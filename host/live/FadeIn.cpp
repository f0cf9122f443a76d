#include "live/FadeIn.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "live/LiveClock.h"

namespace umbra {

namespace {

struct Fade {
  const Canvas* from;
  bigtime_t duration;
  std::function<Canvas&(Canvas&)> next;
  bigtime_t start = -1;
  bool done = false;
  std::unique_ptr<Canvas> shown;   // the mix, at the view's size
  std::unique_ptr<Canvas> fitted;  // `from` at the view's size, when it has another

  const Canvas* Source(const Canvas& view) {
    if (from == nullptr) return nullptr;
    if (from->width() == view.width() && from->height() == view.height()) return from;
    if (!fitted || fitted->width() != view.width() || fitted->height() != view.height()) {
      // Nearest pixels: it shows for a second at most.
      fitted = std::make_unique<Canvas>(view.width(), view.height());
      for (int32 y = 0; y < view.height(); ++y) {
        const pixel_t* in = from->row(static_cast<int32>(static_cast<int64>(y) * from->height() / view.height()));
        pixel_t* out = fitted->WritableRow(y);
        for (int32 x = 0; x < view.width(); ++x)
          out[x] = in[static_cast<int64>(x) * from->width() / view.width()];
      }
    }
    return fitted.get();
  }

  Canvas& Frame(Canvas& view) {
    if (done) {
      shown.reset();
      return view;
    }
    const bigtime_t now = LiveClock::Now();
    if (start < 0) start = now;
    const uint32 weight = static_cast<uint32>(std::clamp<bigtime_t>((now - start) * 256 / duration, 0, 256));
    if (!shown || shown->width() != view.width() || shown->height() != view.height())
      shown = std::make_unique<Canvas>(view.width(), view.height());
    const Canvas* source = Source(view);
    const pixel_t* in = std::as_const(view).pixels();
    pixel_t* out = shown->WritablePixels();  // marks the whole of it: all of it changes
    const size_t count = static_cast<size_t>(view.width()) * view.height();
    if (source == nullptr) {
      const pixel_t black = pack_opaque(rgb_color{0, 0, 0, 255});
      for (size_t i = 0; i < count; ++i) out[i] = mix_pixels(black, in[i], weight);
    } else {
      const pixel_t* under = source->pixels();
      for (size_t i = 0; i < count; ++i) out[i] = mix_pixels(under[i], in[i], weight);
    }
    // The last mix is the view itself, whole; from then on the view's own
    // marks tell what changed since.
    if (weight >= 256) {
      done = true;
      fitted.reset();
    }
    return *shown;
  }
};

}  // namespace

std::function<Canvas&(Canvas& view)> fade_in(const Canvas* from, bigtime_t duration,
                                            std::function<Canvas&(Canvas& view)> next) {
  if (duration <= 0) return next;
  auto fade = std::make_shared<Fade>();
  fade->from = from;
  fade->duration = duration;
  fade->next = std::move(next);
  return [fade](Canvas& view) -> Canvas& {
    Canvas& shown = fade->Frame(view);
    return fade->next ? fade->next(shown) : shown;
  };
}

}  // namespace umbra
