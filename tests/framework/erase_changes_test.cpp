// Every eraser's writes are marked on the canvas: a live display, which
// shows only the marked boxes, misses none of its pixels. Each effect runs
// over a picture of distinct pixels, at two sizes, checked at every Sync.
#include <gtest/gtest.h>

#include <string>

#include "ChangeWitness.h"
#include "Stage.h"
#include "erase.h"
#include "private/HostHooks.h"

namespace umbra {
namespace {

TEST(EraseChanges, EveryEffectMarksEveryPixelItChanges) {
  struct Size {
    int32 width, height;
  };
  const Size sizes[] = {{97, 61}, {200, 130}};
  struct Way {
    const char* name;
    void (*erase)(BView*, uint32, int32);
  };
  const Way ways[] = {{"erase_window", erase_window}, {"erase_full_window", erase_full_window}};
  for (const Size size : sizes) {
    for (const Way& way : ways) {
      for (int32 mode = 0; mode <= 8; ++mode) {
        SCOPED_TRACE(std::string(way.name) + " mode " + std::to_string(mode) + " at " + std::to_string(size.width) +
                     "x" + std::to_string(size.height));
        test::Stage stage(size.width, size.height);
        // Every pixel differs from the low colour and from its neighbours,
        // so that whatever an effect writes shows.
        pixel_t* px = stage.canvas().WritablePixels();
        for (int32 i = 0; i < size.width * size.height; ++i) px[i] = 0xff000000u | (0x10101u * (i % 200 + 20));
        stage->SetLowColor(rgb_color{0, 0, 0, 255});
        stage->SetHighColor(rgb_color{255, 255, 255, 255});
        test::ChangeWitness witness(&stage.canvas());
        witness.Look();
        ViewHooks::SetWindow(stage.view(), &witness);
        way.erase(&stage.view(), 3, mode);
        witness.Look();
        EXPECT_EQ(witness.Missed(), 0) << witness.FirstMiss();
        EXPECT_GT(witness.Looks(), 2);
      }
    }
  }
}

}  // namespace
}  // namespace umbra
