// A canvas drawn in memory given to it (a display's): the same pictures and
// records of change as a canvas of its own, in that memory only, and moved
// between two such memories without a pixel lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Canvas.h"

namespace umbra {
namespace {

constexpr int32 kW = 150, kH = 70;
const pixel_t kNavy = pack_opaque(rgb_color{0, 0, 64, 255});
const pixel_t kInk = pack_opaque(rgb_color{200, 100, 50, 255});

// A frame of a module: a clear to navy (the plain fill that writes only
// what was drawn since), a point, a line, a box and a shape.
void draw_frame(Canvas& c, int frame) {
  c.Fill(kNavy);
  const float f = static_cast<float>(frame);
  c.StrokeLine(BPoint(3 + f, 4), BPoint(3 + f, 4), kInk);
  c.StrokeLine(BPoint(0, f), BPoint(149, 60 - f), kInk);
  c.FillRect(BRect(20 + f, 30, 40 + f, 44), kInk);
  c.FillEllipse(BRect(90, 10 + f, 120, 30 + f), kInk);
}

std::vector<PixelBox> boxes(const Canvas& c) {
  std::vector<PixelBox> b;
  c.ChangedBoxes(&b, 64);
  return b;
}

bool same_boxes(const std::vector<PixelBox>& a, const std::vector<PixelBox>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PixelBox& x, const PixelBox& y) {
    return x.left == y.left && x.top == y.top && x.width == y.width && x.height == y.height;
  });
}

TEST(CanvasStorage, DrawsInTheGivenMemoryAsACanvasOfItsOwnDoes) {
  // Memory holding whatever it held: the new canvas is black as any other.
  std::vector<pixel_t> memory(static_cast<size_t>(kW) * kH, 0x12345678u);
  Canvas given(kW, kH, memory.data());
  Canvas own(kW, kH);
  EXPECT_TRUE(given.GivenStorage());
  EXPECT_FALSE(own.GivenStorage());
  ASSERT_EQ(given.pixels(), memory.data());
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    draw_frame(given, frame);
    draw_frame(own, frame);
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), own.pixels()));
    EXPECT_TRUE(same_boxes(boxes(given), boxes(own)));
    given.ClearChanges();
    own.ClearChanges();
  }
  // Moved, it keeps the memory; a copy has pixels of its own.
  Canvas moved(std::move(given));
  EXPECT_EQ(moved.pixels(), memory.data());
  Canvas copy(moved);
  EXPECT_FALSE(copy.GivenStorage());
  EXPECT_NE(copy.pixels(), memory.data());
  const std::vector<pixel_t> before = memory;
  copy.Fill(kInk);
  EXPECT_EQ(memory, before) << "a copy drew in the memory it was copied from";
}

// Two buffers, as a display that must not write the one it shows: each
// move to the other copies there only the boxes marked since that one was
// last current, and the pictures stay those of a canvas of its own.
TEST(CanvasStorage, MovesBetweenTwoMemoriesWithOnlyTheChangedBoxesCopied) {
  std::vector<pixel_t> a(static_cast<size_t>(kW) * kH), b(a.size());
  Canvas given(kW, kH, a.data());
  Canvas own(kW, kH);
  std::copy(a.begin(), a.end(), b.begin());  // both start as the new canvas
  std::vector<pixel_t>* current = &a;
  std::vector<pixel_t>* other = &b;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    draw_frame(given, frame);
    draw_frame(own, frame);
    // The other buffer was made the same as this one before this frame:
    // it lacks this frame's changes only.
    const std::vector<PixelBox> changed = boxes(given);
    given.ClearChanges();
    own.ClearChanges();
    ASSERT_TRUE(std::equal(current->begin(), current->end(), own.pixels()));
    // Shown; the next frame goes to the other buffer, brought up to date.
    for (const PixelBox& box : changed)
      for (int32 y = box.top; y < box.top + box.height; ++y)
        std::copy_n(current->data() + static_cast<size_t>(y) * kW + box.left, box.width,
                    other->data() + static_cast<size_t>(y) * kW + box.left);
    given.MoveStorage(other->data());
    std::swap(current, other);
    ASSERT_EQ(given.pixels(), current->data());
  }
}

}  // namespace
}  // namespace umbra
