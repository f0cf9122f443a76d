// Block moves within the canvas and scaled drawing of other rasters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Canvas.h"
#include "canvas_test_helpers.h"

namespace umbra::test {
namespace {

int32 px(float v) { return static_cast<int32>(std::floor(v + 0.5)); }

// What a same-size CopyBits must leave: every destination pixel on the
// canvas whose source pixel is on the canvas takes the source's old value;
// everything else keeps its own.
Canvas moved(const Canvas& before, BRect src, BRect dst) {
  Canvas after = before;
  const int32 ox = px(dst.left) - px(src.left), oy = px(dst.top) - px(src.top);
  for (int32 y = px(dst.top); y <= px(dst.bottom); ++y)
    for (int32 x = px(dst.left); x <= px(dst.right); ++x) {
      const int32 sx = x - ox, sy = y - oy;
      if (x < 0 || y < 0 || x >= before.width() || y >= before.height()) continue;
      if (sx < 0 || sy < 0 || sx >= before.width() || sy >= before.height()) continue;
      after.WritableRow(y)[x] = before.at(sx, sy);
    }
  return after;
}

void expect_same(const Canvas& got, const Canvas& want) {
  ASSERT_EQ(got.width(), want.width());
  int32 wrong = 0;
  for (int32 y = 0; y < got.height(); ++y)
    for (int32 x = 0; x < got.width(); ++x)
      if (got.at(x, y) != want.at(x, y) && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);
}

TEST(CanvasCopyBits, BlockMovesInEveryDirectionAndClips) {
  const struct {
    BRect src, dst;
  } cases[] = {
      // One pixel aside, overlapping, in all four directions.
      {BRect(2, 2, 7, 6), BRect(1, 2, 6, 6)},
      {BRect(2, 2, 7, 6), BRect(3, 2, 8, 6)},
      {BRect(2, 2, 7, 6), BRect(2, 1, 7, 5)},
      {BRect(2, 2, 7, 6), BRect(2, 3, 7, 7)},
      // The whole canvas, one pixel each way: one row or column falls off.
      {BRect(0, 0, 11, 9), BRect(-1, 0, 10, 9)},
      {BRect(0, 0, 11, 9), BRect(1, 0, 12, 9)},
      {BRect(0, 0, 11, 9), BRect(0, -1, 11, 8)},
      {BRect(0, 0, 11, 9), BRect(0, 1, 11, 10)},
      // Diagonal, far, and source partly off the canvas (not read).
      {BRect(1, 1, 6, 5), BRect(3, 4, 8, 8)},
      {BRect(0, 0, 3, 3), BRect(8, 6, 11, 9)},
      {BRect(-3, -2, 4, 3), BRect(5, 4, 12, 9)},
      {BRect(9, 7, 14, 12), BRect(0, 0, 5, 5)},
      // Rounded edges.
      {BRect(1.4f, 0.6f, 4.4f, 3.5f), BRect(5.5f, 4.2f, 8.5f, 7.1f)},
      // Entirely off the canvas; onto itself.
      {BRect(20, 20, 25, 25), BRect(0, 0, 5, 5)},
      {BRect(0, 0, 5, 5), BRect(-20, 0, -15, 5)},
      {BRect(1, 1, 5, 5), BRect(1, 1, 5, 5)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "src " << k.src.left << "," << k.src.top << " dst " << k.dst.left << ","
                                    << k.dst.top);
    Canvas c(12, 10);
    number_pixels(c);
    const Canvas before = c;
    c.CopyBits(k.src, k.dst);
    expect_same(c, moved(before, k.src, k.dst));
  }
}

// The melting module's pattern: many random blocks, each one pixel aside.
TEST(CanvasCopyBits, RandomOverlappingBlocksBehaveAsBlockMoves) {
  srandom(9);
  Canvas c(40, 30);
  number_pixels(c);
  for (int i = 0; i < 300; ++i) {
    const int32 l = random() % 39, t = random() % 30;
    const int32 w = random() % (40 - l), h = random() % (30 - t);
    const int32 dir = random() % 4;
    const int32 dl = l + (dir == 0 ? -1 : dir == 1 ? 1 : 0), dt = t + (dir == 2 ? -1 : dir == 3 ? 1 : 0);
    const BRect src(l, t, l + w, t + h), dst(dl, dt, dl + w, dt + h);
    const Canvas before = c;
    c.CopyBits(src, dst);
    ASSERT_NO_FATAL_FAILURE(expect_same(c, moved(before, src, dst))) << "step " << i;
  }
}

TEST(CanvasCopyBits, DifferentSizesScaleToTheNearestPixel) {
  Canvas c = blank(8, 8);
  const pixel_t a = pack_opaque({1, 0, 0, 255}), b = pack_opaque({2, 0, 0, 255});
  const pixel_t d = pack_opaque({3, 0, 0, 255}), e = pack_opaque({4, 0, 0, 255});
  c.WritableRow(0)[0] = a;
  c.WritableRow(0)[1] = b;
  c.WritableRow(1)[0] = d;
  c.WritableRow(1)[1] = e;
  c.CopyBits(BRect(0, 0, 1, 1), BRect(4, 0, 7, 3));
  const pixel_t want[4][4] = {{a, a, b, b}, {a, a, b, b}, {d, d, e, e}, {d, d, e, e}};
  for (int32 y = 0; y < 4; ++y)
    for (int32 x = 0; x < 4; ++x) EXPECT_EQ(c.at(4 + x, y), want[y][x]) << x << "," << y;

  // Shrinking 4 x 4 to 2 x 2 takes the pixels under the new centres: 1 and 3.
  Canvas s(8, 8);
  number_pixels(s);
  const Canvas before = s;
  s.CopyBits(BRect(0, 0, 3, 3), BRect(5, 5, 6, 6));
  EXPECT_EQ(s.at(5, 5), before.at(1, 1));
  EXPECT_EQ(s.at(6, 5), before.at(3, 1));
  EXPECT_EQ(s.at(5, 6), before.at(1, 3));
  EXPECT_EQ(s.at(6, 6), before.at(3, 3));
  EXPECT_EQ(s.at(7, 7), before.at(7, 7));
}

// An overlapping scaled copy reads the source as it was before: the same as
// drawing from a snapshot.
TEST(CanvasCopyBits, OverlappingScaledCopyReadsTheOldPicture) {
  const struct {
    BRect src, dst;
  } cases[] = {
      {BRect(0, 0, 9, 9), BRect(2, 2, 6, 6)},
      {BRect(3, 3, 6, 6), BRect(0, 0, 11, 11)},
      {BRect(-4, -4, 7, 7), BRect(1, 2, 16, 20)},
      {BRect(2, 1, 4, 9), BRect(3, 0, 10, 4)},
  };
  for (const auto& k : cases) {
    Canvas c(14, 14);
    number_pixels(c);
    const Canvas snapshot = c;
    Canvas want = c;
    want.DrawPixels(snapshot.pixels(), 14, 14, 14, k.src, k.dst);
    c.CopyBits(k.src, k.dst);
    expect_same(c, want);
  }
}

TEST(CanvasCopyBits, HostileRectsDoNothing) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  Canvas c(6, 6);
  number_pixels(c);
  const Canvas before = c;
  c.CopyBits(BRect(kNaN, 0, 3, 3), BRect(1, 1, 4, 4));
  c.CopyBits(BRect(0, 0, 3, 3), BRect(1, 1, std::numeric_limits<float>::infinity(), 4));
  c.CopyBits(BRect(3, 0, 2, 3), BRect(1, 1, 2, 4));
  c.CopyBits(BRect(0, 0, 3, 3), BRect(1e30f, 1e30f, 2e30f, 2e30f));
  c.CopyBits(BRect(-1e30f, -1e30f, 1e30f, 1e30f), BRect(0, 0, 5, 5));
  c.CopyBits(BRect(0, 0, 5, 5), BRect(-2e9f, -2e9f, 2e9f, 2e9f));
  expect_same(c, before);
}

TEST(CanvasDrawPixels, ScalesClipsAndDrawsOpaque) {
  // A 2 x 3 raster with one pixel of padding per row, alpha 0.
  std::vector<pixel_t> raster(3 * 3);
  for (int32 y = 0; y < 3; ++y)
    for (int32 x = 0; x < 3; ++x) raster[static_cast<size_t>(y * 3 + x)] = pixel_t(10 * y + x) << kPixelRedShift;

  Canvas c = blank(6, 8);
  c.DrawPixels(raster.data(), 2, 3, 3, BRect(0, 0, 1, 2), BRect(1, 1, 4, 6));
  for (int32 y = 0; y < 8; ++y)
    for (int32 x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 6;
      if (!inside) {
        EXPECT_EQ(c.at(x, y), kPaper) << x << "," << y;
        continue;
      }
      EXPECT_EQ(unpack(c.at(x, y)), (rgb_color{static_cast<uint8>(10 * ((y - 1) / 2) + (x - 1) / 2), 0, 0, 255}))
          << x << "," << y;
    }

  // Off the canvas and off the raster: only pixels with both are drawn.
  c = blank(4, 4);
  c.DrawPixels(raster.data(), 2, 3, 3, BRect(-1, 0, 1, 2), BRect(-1, 2, 1, 4));
  EXPECT_EQ(picture(c), rows({"....", "....", "##..", "##.."}));
  EXPECT_EQ(unpack(c.at(0, 2)), (rgb_color{0, 0, 0, 255}));
  EXPECT_EQ(unpack(c.at(1, 3)), (rgb_color{11, 0, 0, 255}));

  // Nothing to draw from.
  c = blank(4, 4);
  c.DrawPixels(nullptr, 2, 3, 3, BRect(0, 0, 1, 2), BRect(0, 0, 3, 3));
  c.DrawPixels(raster.data(), 2, 3, 1, BRect(0, 0, 1, 2), BRect(0, 0, 3, 3));
  c.DrawPixels(raster.data(), 0, 3, 3, BRect(0, 0, 1, 2), BRect(0, 0, 3, 3));
  c.DrawPixels(raster.data(), 2, 3, 3, BRect(5, 5, 9, 9), BRect(0, 0, 3, 3));
  EXPECT_TRUE(inked(c).empty());
}

}  // namespace
}  // namespace umbra::test
