// The canvas's record of what changed: every pixel an operation writes lies
// in the boxes it reports, operations that cover the view mark it whole,
// and small ones mark little.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "ChangeWitness.h"

namespace umbra {
namespace {

enum class Extent { kSmall, kAny, kWhole };

struct Case {
  const char* name;
  std::function<void(Canvas&)> draw;
  Extent extent;
};

TEST(CanvasChanges, EveryOperationIsCoveredByItsMarks) {
  const pixel_t ink = pack_opaque(rgb_color{200, 100, 50, 255});
  static pixel_t source[7 * 5];
  for (int i = 0; i < 7 * 5; ++i) source[i] = 0xff000000u | static_cast<uint32>(i * 999);
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {"point", [&](Canvas& c) { c.StrokeLine(BPoint(5, 3), BPoint(5, 3), ink); }, Extent::kSmall},
      {"neighbour line", [&](Canvas& c) { c.StrokeLine(BPoint(63, 3), BPoint(64, 4), ink); }, Extent::kSmall},
      {"line off both edges", [&](Canvas& c) { c.StrokeLine(BPoint(-50, -7), BPoint(400, 90), ink); }, Extent::kAny},
      {"far line", [&](Canvas& c) { c.StrokeLine(BPoint(-3e9f, 10), BPoint(3e9f, 11), ink); }, Extent::kAny},
      {"steep line", [&](Canvas& c) { c.StrokeLine(BPoint(90, 0), BPoint(97, 36), ink); }, Extent::kAny},
      {"vertical line", [&](Canvas& c) { c.StrokeLine(BPoint(40, -5), BPoint(40, 50), ink); }, Extent::kAny},
      {"row", [&](Canvas& c) { c.StrokeLine(BPoint(-5, 7), BPoint(500, 7), ink); }, Extent::kAny},
      {"NaN line", [&](Canvas& c) { c.StrokeLine(BPoint(nan, 1), BPoint(3, 3), ink); }, Extent::kSmall},
      {"small rect at the right edge", [&](Canvas& c) { c.FillRect(BRect(95, 30, 110, 33), ink); }, Extent::kSmall},
      {"small rect inline", [&](Canvas& c) { c.FillRect(BRect(60, 6, 70, 20), ink); }, Extent::kSmall},
      {"wide rect", [&](Canvas& c) { c.FillRect(BRect(-10, 10, 80, 12), ink); }, Extent::kAny},
      {"the whole view", [&](Canvas& c) { c.FillRect(BRect(0, 0, 200, 200), ink); }, Extent::kWhole},
      {"fill", [&](Canvas& c) { c.Fill(ink); }, Extent::kWhole},
      {"stroke rect", [&](Canvas& c) { c.StrokeRect(BRect(3, 2, 90, 30), ink); }, Extent::kAny},
      {"triangle", [&](Canvas& c) {
         const BPoint p[] = {BPoint(10.3f, -4), BPoint(120, 20.5f), BPoint(30, 50)};
         c.FillPolygon(p, 3, ink);
       }, Extent::kAny},
      {"whole-number quad", [&](Canvas& c) {
         const BPoint p[] = {BPoint(64, 8), BPoint(70, 8), BPoint(72, 15), BPoint(63, 16)};
         c.FillPolygon(p, 4, ink);
       }, Extent::kSmall},
      {"polygon outline", [&](Canvas& c) {
         const BPoint p[] = {BPoint(1, 1), BPoint(50, 40), BPoint(90, 2)};
         c.StrokePolygon(p, 3, true, ink);
       }, Extent::kAny},
      {"ellipse over the edge", [&](Canvas& c) { c.FillEllipse(BRect(80, 40, 120, 70), ink); }, Extent::kAny},
      {"thin slice", [&](Canvas& c) { c.FillArc(BPoint(48, 30), 200, 200, 10, 1.5f, ink); }, Extent::kAny},
      {"reflex slice", [&](Canvas& c) { c.FillArc(BPoint(20, 20), 15, 9, 30, 300, ink); }, Extent::kAny},
      {"covering circle", [&](Canvas& c) { c.FillArc(BPoint(48, 30), 500, 500, 0, 360, ink); }, Extent::kWhole},
      {"block move down and right", [&](Canvas& c) { c.CopyBits(BRect(0, 0, 40, 20), BRect(1, 1, 41, 21)); },
       Extent::kAny},
      {"block move of most of it", [&](Canvas& c) {
         const float r = static_cast<float>(c.width() - 1), b = static_cast<float>(c.height() - 1);
         c.CopyBits(BRect(0, 0, r, b - 1), BRect(0, 1, r, b));
       }, Extent::kWhole},
      {"scaled copy", [&](Canvas& c) { c.CopyBits(BRect(0, 0, 9, 9), BRect(50, 20, 79, 49)); }, Extent::kAny},
      {"pixels drawn in", [&](Canvas& c) { c.DrawPixels(source, 7, 5, 7, BRect(0, 0, 6, 4), BRect(88, 50, 102, 64)); },
       Extent::kAny},
      {"a row written directly", [&](Canvas& c) { c.row(c.height() - 1)[c.width() - 1] = ink; }, Extent::kSmall},
  };
  // 97 columns: segments straddle rows; 10 x 5: a segment spans rows.
  const int32 sizes[][2] = {{97, 61}, {10, 5}, {200, 130}};
  for (const auto& size : sizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
      Canvas canvas(size[0], size[1]);
      pixel_t* px = canvas.pixels();
      for (int32 i = 0; i < size[0] * size[1]; ++i) px[i] = 0xff000000u | static_cast<uint32>(i * 7919);
      test::ChangeWitness witness(&canvas);
      witness.Look();
      EXPECT_FALSE(canvas.WhollyChanged());
      c.draw(canvas);
      if (c.extent == Extent::kWhole) {
        EXPECT_TRUE(canvas.WhollyChanged());
      }
      if (c.extent == Extent::kSmall && size[0] >= 97) {
        std::vector<PixelBox> boxes;
        canvas.ChangedBoxes(&boxes, 100);
        int64 area = 0;
        for (const PixelBox& b : boxes) area += int64{b.width} * b.height;
        EXPECT_LE(area, 6 * 64 * 8) << "a small write marks a few tiles";
      }
      witness.Look();
      EXPECT_EQ(witness.Missed(), 0) << witness.FirstMiss();
      std::vector<PixelBox> boxes;
      canvas.ChangedBoxes(&boxes, 100);
      EXPECT_TRUE(boxes.empty()) << "cleared";
    }
  }
}

// The witness itself catches a write the marks do not cover: one through
// a pointer kept past ClearChanges, which the canvas's contract forbids.
TEST(CanvasChanges, AnUnmarkedWriteIsFound) {
  Canvas canvas(97, 61);
  pixel_t* kept = canvas.pixels();
  test::ChangeWitness witness(&canvas);
  witness.Look();
  canvas.StrokeLine(BPoint(1, 1), BPoint(1, 1), 0xff123456u);
  kept[60 * 97 + 90] = 0xff654321u;
  witness.Look();
  EXPECT_EQ(witness.Missed(), 2) << "at both limits";
  EXPECT_NE(witness.FirstMiss().find("(90, 60)"), std::string::npos) << witness.FirstMiss();
}

}  // namespace
}  // namespace umbra
