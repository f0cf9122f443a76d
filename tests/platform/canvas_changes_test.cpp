// The canvas's record of what changed: every pixel an operation writes lies
// in the boxes it reports, operations that cover the view mark it whole,
// and small ones mark little.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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
      // Shallow lines mark the ends of their runs along rows: runs of up to
      // 33 pixels over segment edges, either way along and across.
      {"shallow line right and down", [&](Canvas& c) { c.StrokeLine(BPoint(1, 2), BPoint(321, 12), ink); },
       Extent::kAny},
      {"shallow line left and down", [&](Canvas& c) { c.StrokeLine(BPoint(190, 3), BPoint(3, 9), ink); },
       Extent::kAny},
      {"shallow line right and up", [&](Canvas& c) { c.StrokeLine(BPoint(-40, 58), BPoint(260, 49), ink); },
       Extent::kAny},
      {"line of two-pixel runs", [&](Canvas& c) { c.StrokeLine(BPoint(130, 60), BPoint(2, 1), ink); },
       Extent::kAny},
      {"NaN line", [&](Canvas& c) { c.StrokeLine(BPoint(nan, 1), BPoint(3, 3), ink); }, Extent::kSmall},
      {"small rect at the right edge", [&](Canvas& c) { c.FillRect(BRect(95, 30, 110, 33), ink); }, Extent::kSmall},
      {"small rect inline", [&](Canvas& c) { c.FillRect(BRect(60, 6, 70, 20), ink); }, Extent::kSmall},
      {"small rect over four tiles", [&](Canvas& c) { c.FillRect(BRect(62, 7, 65, 15), ink); }, Extent::kSmall},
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
      {"a row written directly", [&](Canvas& c) { c.WritableRow(c.height() - 1)[c.width() - 1] = ink; }, Extent::kSmall},
  };
  // 97 columns: segments straddle rows; 10 x 5: a segment spans rows.
  const int32 sizes[][2] = {{97, 61}, {10, 5}, {200, 130}};
  for (const auto& size : sizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
      Canvas canvas(size[0], size[1]);
      pixel_t* px = canvas.WritablePixels();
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

// The search for marks passes unmarked stretches many marks a step: a
// single pixel at either end of a step, of a band of rows or of the view
// is still found, alone and beside another.
TEST(CanvasChanges, ALonePixelIsFoundWhereverTheSearchSteps) {
  // 1000 columns: the steps of 32 marks (2048 pixels) fall mid-row.
  constexpr int32 kWidth = 1000, kHeight = 40;
  const pixel_t ink = pack_opaque(rgb_color{1, 2, 3, 255});
  std::vector<int64> offsets = {0, kWidth * kHeight - 1, 7 * kWidth + kWidth - 1, 8 * kWidth, 39 * kWidth};
  for (int64 step : {1, 2, 5, 9, 18}) {
    offsets.push_back(step * 2048 - 1);
    offsets.push_back(step * 2048);
    offsets.push_back(step * 2048 + 63);
  }
  for (const int64 o : offsets) {
    for (const int64 other : {int64{-1}, int64{kWidth * kHeight / 2}}) {
      SCOPED_TRACE("pixel " + std::to_string(o) + " and " + std::to_string(other));
      Canvas canvas(kWidth, kHeight);
      test::ChangeWitness witness(&canvas);
      witness.Look();
      const auto put = [&](int64 at) {
        const float x = static_cast<float>(at % kWidth), y = static_cast<float>(at / kWidth);
        canvas.StrokeLine(BPoint(x, y), BPoint(x, y), ink);
      };
      put(o);
      if (other >= 0) put(other);
      std::vector<PixelBox> boxes;
      canvas.ChangedBoxes(&boxes, 100);
      EXPECT_FALSE(boxes.empty());
      witness.Look();
      EXPECT_EQ(witness.Missed(), 0) << witness.FirstMiss();
    }
  }
}

// A wipe by one-pixel columns is shown as those columns, not as the
// 64-pixel segments of every row they cross; past as many as are recorded
// so, further columns still mark, and everything is covered.
TEST(CanvasChanges, AWipeByColumnsChangesJustTheColumns) {
  constexpr int32 kWidth = 300, kHeight = 100;
  const pixel_t ink = pack_opaque(rgb_color{9, 8, 7, 255});
  for (const int32 columns : {10, 100}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    Canvas canvas(kWidth, kHeight);
    canvas.FillRect(BRect(0, 0, kWidth - 1, kHeight - 1), pack_opaque(rgb_color{1, 1, 1, 255}));
    canvas.pixels();  // not plain any more: its records are the marks alone
    test::ChangeWitness witness(&canvas);
    witness.Look();
    for (int32 i = 0; i < columns; ++i) {
      const float x = static_cast<float>((i * 37) % kWidth);
      canvas.StrokeLine(BPoint(x, 0), BPoint(x, kHeight - 1), ink);
    }
    if (columns == 10) {
      std::vector<PixelBox> boxes;
      canvas.ChangedBoxes(&boxes, 256);
      int64 area = 0;
      for (const PixelBox& b : boxes) area += int64{b.width} * b.height;
      EXPECT_EQ(area, int64{10} * kHeight);
      std::vector<PixelBox> runs;
      canvas.ChangedRows(PixelBox{0, 0, kWidth, kHeight}, &runs);
      EXPECT_EQ(runs.size(), size_t{10} * kHeight);
      for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_TRUE(runs[i - 1].top < runs[i].top || runs[i - 1].left + runs[i - 1].width <= runs[i].left)
            << "runs row by row, left to right";
    }
    witness.Look();
    EXPECT_EQ(witness.Missed(), 0) << witness.FirstMiss();
  }
}

// The witness itself catches a write the marks do not cover: one through
// a pointer kept past ClearChanges, which the canvas's contract forbids.
TEST(CanvasChanges, AnUnmarkedWriteIsFound) {
  Canvas canvas(97, 61);
  pixel_t* kept = canvas.WritablePixels();
  test::ChangeWitness witness(&canvas);
  witness.Look();
  canvas.StrokeLine(BPoint(1, 1), BPoint(1, 1), 0xff123456u);
  kept[60 * 97 + 90] = 0xff654321u;
  witness.Look();
  EXPECT_EQ(witness.Missed(), 3) << "at both limits and in the rows copied";
  EXPECT_NE(witness.FirstMiss().find("(90, 60)"), std::string::npos) << witness.FirstMiss();
}

int64 marked_area(const Canvas& canvas) {
  std::vector<PixelBox> boxes;
  canvas.ChangedBoxes(&boxes, SIZE_MAX);
  int64 area = 0;
  for (const PixelBox& b : boxes) area += int64{b.width} * b.height;
  return area;
}

bool all_of_colour(const Canvas& canvas, pixel_t p) {
  for (int32 y = 0; y < canvas.height(); ++y)
    for (int32 x = 0; x < canvas.width(); ++x)
      if (canvas.at(x, y) != p) return false;
  return true;
}

// A view cleared whole in the colour it was last cleared in (a module
// wiping its points every frame) changes, and is marked, only where it was
// drawn on since; anything else that may have touched it unseen makes the
// fill whole again.
TEST(CanvasChanges, ClearingAPlainViewMarksWhatWasDrawnSince) {
  const pixel_t black = pack_opaque(rgb_color{0, 0, 0, 255});
  const pixel_t ink = pack_opaque(rgb_color{10, 200, 30, 255});
  const pixel_t grey = pack_opaque(rgb_color{90, 90, 90, 255});
  struct Steps {
    const char* name;
    std::function<void(Canvas&, test::ChangeWitness&)> before;  // then a fill of black
    bool whole;
  };
  const BRect all(0, 0, 1000, 1000);
  const std::vector<Steps> cases = {
      {"points shown, then cleared",
       [&](Canvas& c, test::ChangeWitness& w) {
         c.StrokeLine(BPoint(3, 3), BPoint(3, 3), ink);
         c.StrokeLine(BPoint(150, 90), BPoint(151, 91), ink);
         w.Look();
       },
       false},
      {"points shown over several looks",
       [&](Canvas& c, test::ChangeWitness& w) {
         c.FillRect(BRect(10, 10, 12, 12), ink);
         w.Look();
         c.StrokeLine(BPoint(0, 100), BPoint(199, 100), ink);
         w.Look();
         w.Look();
       },
       false},
      {"drawn on after a clear in the same frame",
       [&](Canvas& c, test::ChangeWitness& w) {
         c.StrokeLine(BPoint(5, 5), BPoint(5, 5), ink);
         w.Look();
         c.FillRect(all, black);
         c.CopyBits(BRect(0, 0, 20, 20), BRect(100, 50, 120, 70));
         c.StrokeLine(BPoint(190, 120), BPoint(190, 120), ink);
       },
       false},
      {"nothing drawn", [&](Canvas&, test::ChangeWitness& w) { w.Look(); }, false},
      {"another colour in between",
       [&](Canvas& c, test::ChangeWitness& w) {
         c.FillRect(all, grey);
         w.Look();
       },
       true},
      {"the pixels written directly",
       [&](Canvas& c, test::ChangeWitness& w) {
         c.WritablePixels()[7] = ink;
         w.Look();
       },
       true},
      {"most of it copied",
       [&](Canvas& c, test::ChangeWitness& w) {
         c.StrokeLine(BPoint(3, 3), BPoint(3, 3), ink);
         c.CopyBits(BRect(0, 0, 199, 128), BRect(0, 1, 199, 129));
         w.Look();
       },
       true},
  };
  for (const Steps& steps : cases) {
    SCOPED_TRACE(steps.name);
    Canvas canvas(200, 130);
    test::ChangeWitness witness(&canvas);
    canvas.FillRect(all, black);
    witness.Look();
    steps.before(canvas, witness);
    canvas.FillRect(all, black);
    EXPECT_TRUE(all_of_colour(canvas, black));
    EXPECT_EQ(canvas.WhollyChanged(), steps.whole);
    if (!steps.whole) {
      EXPECT_LE(marked_area(canvas), 4 * 64 * 8 * 4) << "only where it was drawn on";
    }
    witness.Look();
    EXPECT_EQ(witness.Missed(), 0) << witness.FirstMiss();
  }
}

// Random drawing with whole fills among it, against a canvas that is never
// plain (so its fills write every pixel): the pictures agree after every
// step, and every change lies in the marks.
TEST(CanvasChanges, PlainFillsDrawTheSamePictureAsWholeOnes) {
  const pixel_t colours[] = {pack_opaque(rgb_color{0, 0, 0, 255}), pack_opaque(rgb_color{200, 100, 50, 255}),
                             pack_opaque(rgb_color{1, 2, 3, 255})};
  // The largest has records long enough that most of their 64-byte steps
  // hold no mark, in one record or both.
  for (const auto& size : {std::pair{97, 61}, std::pair{130, 70}, std::pair{320, 170}}) {
    const int32 w = size.first, h = size.second;
    const BRect all(0, 0, static_cast<float>(w - 1), static_cast<float>(h - 1));
    Canvas canvas(w, h), reference(w, h);
    test::ChangeWitness witness(&canvas);
    uint32 seed = 12345;
    auto next = [&](uint32 n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    for (int step = 0; step < 600; ++step) {
      SCOPED_TRACE("step " + std::to_string(step) + " on " + std::to_string(w) + "x" + std::to_string(h));
      reference.pixels();  // never plain: every fill of it writes all
      const pixel_t p = colours[next(3)];
      const float x = static_cast<float>(next(w)), y = static_cast<float>(next(h));
      const float x2 = static_cast<float>(next(w)), y2 = static_cast<float>(next(h));
      std::function<void(Canvas&)> op;
      switch (next(10)) {
        case 0: op = [&](Canvas& c) { c.StrokeLine(BPoint(x, y), BPoint(x, y), p); }; break;
        case 1: op = [&](Canvas& c) { c.StrokeLine(BPoint(x, y), BPoint(x2, y2), p); }; break;
        case 2: op = [&](Canvas& c) { c.FillRect(BRect(x, y, x + 20, y + 3), p); }; break;
        case 3: op = [&](Canvas& c) { c.CopyBits(BRect(x, y, x + 9, y + 9), BRect(x2, y2, x2 + 9, y2 + 9)); }; break;
        case 4: op = [&](Canvas& c) { c.FillRect(all, colours[0]); }; break;
        case 5: op = [&](Canvas& c) { c.Fill(colours[next(2)]); }; break;
        case 6: op = [&](Canvas& c) { c.WritableRow(static_cast<int32>(y))[static_cast<int32>(x)] = p; }; break;
        // A column as a wipe draws it, whole height (recorded as itself
        // where it is 64 rows or more) or from a row on.
        case 7: op = [&](Canvas& c) { c.StrokeLine(BPoint(x, -2), BPoint(x, static_cast<float>(h + 2)), p); }; break;
        case 8: op = [&](Canvas& c) { c.StrokeLine(BPoint(x, y), BPoint(x, y + 66), p); }; break;
        default: op = nullptr; break;  // the display looks
      }
      if (!op) {
        witness.Look();
        continue;
      }
      const uint32 saved = seed;
      op(canvas);
      seed = saved;
      op(reference);
      const pixel_t* const got = std::as_const(canvas).pixels();
      ASSERT_TRUE(std::equal(got, got + w * h, std::as_const(reference).pixels()));
    }
    witness.Look();
    EXPECT_EQ(witness.Missed(), 0) << witness.FirstMiss();
  }
}

}  // namespace
}  // namespace umbra
