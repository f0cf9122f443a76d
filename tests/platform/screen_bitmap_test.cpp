// BBitmap sizes and BScreen's picture of the screen.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "Bitmap.h"
#include "Canvas.h"
#include "Screen.h"
#include "Window.h"
#include "canvas_test_helpers.h"
#include "private/HostHooks.h"

namespace umbra::test {
namespace {

// Inclusive rectangles are checked against pixel counts, and screen grabs against a numbered 5 by
// 4 canvas. The fixture registers that canvas through set_screen_picture, and BScreen reads it
// whether it was made from a window or a screen id. GetBitmap hands the caller a new bitmap, which
// the tests own through unique_ptr, and nulls the pointer on failure.
TEST(Bitmap, BoundsAreInclusive) {
  BBitmap b(BRect(0, 0, 639, 479), B_RGB32);
  EXPECT_EQ(b.InitCheck(), B_OK);
  EXPECT_EQ(b.Width(), 640);
  EXPECT_EQ(b.Height(), 480);
  EXPECT_EQ(b.Bounds(), BRect(0, 0, 639, 479));
  EXPECT_EQ(b.BytesPerRow(), 640 * 4);
  EXPECT_EQ(b.BitsLength(), 640 * 480 * 4);
  EXPECT_EQ(b.ColorSpace(), B_RGB32);
  // A fractional extent takes the partly covered pixel.
  BBitmap f(BRect(0, 0, 2.5f, 0), B_RGBA32);
  // The extent 2.5 is rounded up to 3, and the inclusive edge adds one, giving 4.
  EXPECT_EQ(f.Width(), 4);
  EXPECT_EQ(f.ColorSpace(), B_RGBA32);
}

TEST(Bitmap, BadBoundsGiveAnEmptyBitmap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In order: right edge left of the left edge, a NaN edge, a width too large to hold, and the
  // default rectangle.
  const BRect bad[] = {BRect(5, 0, 4, 9), BRect(0, nan, 9, 9), BRect(0, 0, 1e9f, 9), BRect()};
  for (const BRect& r : bad) {
    BBitmap b(r, B_RGB32);
    EXPECT_NE(b.InitCheck(), B_OK);
    EXPECT_EQ(b.BitsLength(), 0);
  }
}

// The picture is registered by address, so the destructor clears it while fPicture still exists;
// later tests would otherwise reach a dead canvas.
class ScreenTest : public testing::Test {
 protected:
  ScreenTest() : fPicture(5, 4) {
    number_pixels(fPicture);
    set_screen_picture(&fPicture);
  }
  ~ScreenTest() override { set_screen_picture(nullptr); }
  Canvas fPicture;
};

TEST_F(ScreenTest, GetBitmapCopiesThePicture) {
  BWindow window(BRect(0, 0, 9, 9));
  BScreen screen(&window);
  EXPECT_TRUE(screen.IsValid());
  EXPECT_EQ(screen.Frame(), BRect(0, 0, 4, 3));
  EXPECT_EQ(screen.ColorSpace(), B_RGB32);
  BBitmap* raw = nullptr;
  ASSERT_EQ(screen.GetBitmap(&raw, true, nullptr), B_OK);
  std::unique_ptr<BBitmap> bitmap(raw);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 4, 3));
  const auto* bits = static_cast<const pixel_t*>(bitmap->Bits());
  for (int32 y = 0; y < 4; ++y)
    for (int32 x = 0; x < 5; ++x) EXPECT_EQ(bits[y * 5 + x], fPicture.at(x, y));
  // A copy: later changes to the screen do not reach it.
  fPicture.Fill(0);
  // Numbered pixels are opaque and so not zero, while the screen is now all zero.
  EXPECT_NE(bits[0], 0u);
}

TEST_F(ScreenTest, GetBitmapOfAnAreaIsCutToTheScreen) {
  BScreen screen(B_MAIN_SCREEN_ID);
  BRect area(3, 1, 10, 2);
  BBitmap* raw = nullptr;
  ASSERT_EQ(screen.GetBitmap(&raw, false, &area), B_OK);
  std::unique_ptr<BBitmap> bitmap(raw);
  // Columns 3 to 10 are cut to 3 to 4 and rows 1 to 2 remain, giving 2 by 2 pixels moved to the
  // origin. Index 3 is then the lower right one, screen pixel (4, 2).
  EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 1, 1));
  const auto* bits = static_cast<const pixel_t*>(bitmap->Bits());
  EXPECT_EQ(bits[0], fPicture.at(3, 1));
  EXPECT_EQ(bits[3], fPicture.at(4, 2));

  BRect outside(7, 7, 9, 9);
  raw = reinterpret_cast<BBitmap*>(&area);  // must be overwritten
  EXPECT_NE(screen.GetBitmap(&raw, false, &outside), B_OK);
  EXPECT_EQ(raw, nullptr);
  EXPECT_NE(screen.GetBitmap(nullptr), B_OK);
}

TEST(Screen, WithoutAPictureThereIsNoBitmap) {
  set_screen_picture(nullptr);
  BScreen screen;
  EXPECT_FALSE(screen.IsValid());
  // Any non-null value serves to show that the pointer is cleared; it is never followed.
  BBitmap* raw = reinterpret_cast<BBitmap*>(&screen);
  EXPECT_EQ(screen.GetBitmap(&raw), B_ERROR);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(screen_picture(), nullptr);
}

}  // namespace
}  // namespace umbra::test
