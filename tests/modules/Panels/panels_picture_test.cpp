// One picture per Draw: the view cleared, then cut in halves depth first,
// with the random draws in that order; the depth and size limits; the
// colours running on from panel to panel and picture to picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Message.h"
#include "PanelsProbe.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;

std::string f9(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}

std::string rect_line(const char* keyword, BRect r, const char* pattern) {
  return std::string(keyword) + " " + f9(r.left) + " " + f9(r.top) + " " + f9(r.right) + " " +
         f9(r.bottom) + " " + pattern;
}

std::string high_line(rgb_color c) {
  return "high " + std::to_string(c.red) + " " + std::to_string(c.green) + " " +
         std::to_string(c.blue) + " " + std::to_string(c.alpha);
}

// The panels of one picture, read back from the trace.
std::vector<BRect> panels_in(const std::vector<std::string>& lines) {
  std::vector<BRect> out;
  for (const auto& l : lines) {
    BRect r;
    char pattern[8];
    if (std::sscanf(l.c_str(), "fillrect %f %f %f %f %7s", &r.left, &r.top, &r.right, &r.bottom,
                    pattern) == 5 &&
        std::string(pattern) == "high")
      out.push_back(r);
  }
  return out;
}

BMessage Settings(int32 maxDepth, int32 minWidth, int32 minHeight, int32 ncolors = 64) {
  BMessage m;
  m.AddInt32("maxDepth", maxDepth);
  m.AddInt32("minWidth", minWidth);
  m.AddInt32("minHeight", minHeight);
  m.AddInt32("ncolors", ncolors);
  return m;
}

// What a picture must be, written out from the rules: one draw for the
// stop test on every piece, one for the direction on every cut, depth first.
struct Expected {
  uint32 maxDepth, minWidth, minHeight, colorCount;
  const rgb_color* map;
  uint32 color;
  std::vector<std::string> lines;

  void piece(BRect r, uint32 depth) {
    const unsigned long stop = random();
    const long w = static_cast<long>(std::ceil(r.right - r.left));
    const long h = static_cast<long>(std::ceil(r.bottom - r.top));
    if (stop % maxDepth < depth || w < static_cast<long>(minWidth) ||
        h < static_cast<long>(minHeight)) {
      color = color + 1 >= colorCount ? 0 : color + 1;
      lines.push_back(high_line(map[color]));
      lines.push_back(rect_line("fillrect", r, "high"));
      lines.push_back(rect_line("strokerect", r, "low"));
      return;
    }
    if (random() % 2 == 1) {
      const float mid = r.left + (r.right - r.left) * 0.5f;
      piece(BRect(r.left, r.top, mid, r.bottom), depth + 1);
      piece(BRect(mid, r.top, mid + (r.right - r.left) * 0.5f, r.bottom), depth + 1);
    } else {
      const float mid = r.top + (r.bottom - r.top) * 0.5f;
      piece(BRect(r.left, r.top, r.right, mid), depth + 1);
      piece(BRect(r.left, mid, r.right, mid + (r.bottom - r.top) * 0.5f), depth + 1);
    }
  }
};

TEST(PanelsPicture, StartSaverSetsLowThenHighColour) {
  Stage stage(50, 40);
  BMessage settings;
  const rgb_color fg{10, 20, 30, 255}, bg{40, 50, 60, 255};
  settings.AddData("foreground", B_RGB_COLOR_TYPE, &fg, 4);
  settings.AddData("background", B_RGB_COLOR_TYPE, &bg, 4);
  Panels p(&settings, 0);
  TraceCapture trace;
  EXPECT_EQ(p.StartSaver(&stage.view(), true), B_OK);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"low 40 50 60 255", "high 10 20 30 255"}));
}

// Depth 1: the view is always cut exactly once, in the direction of the
// second draw, into halves sharing the middle line.
TEST(PanelsPicture, DepthOneCutsTheViewOnce) {
  for (const int32 stored : {1, 0}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << "maxDepth " << stored << " seed " << seed);
      Stage stage(100, 60);
      BMessage settings = Settings(stored, 20, 20);
      Panels p(&settings, 0);
      p.StartSaver(&stage.view(), false);
      const rgb_color* map = PanelsProbe::colorMap(p);

      srandom(seed);
      random();
      const bool across = random() % 2 == 1;
      random();
      random();
      const long next = random();

      srandom(seed);
      TraceCapture trace;
      p.Draw(&stage.view(), 4);
      EXPECT_EQ(random(), next);
      const BRect a = across ? BRect(0, 0, 49.5f, 59) : BRect(0, 0, 99, 29.5f);
      const BRect b = across ? BRect(49.5f, 0, 99, 59) : BRect(0, 29.5f, 99, 59);
      EXPECT_EQ(trace.Lines(),
                (std::vector<std::string>{
                    "fillrect 0 0 99 59 low", high_line(map[1]), rect_line("fillrect", a, "high"),
                    rect_line("strokerect", a, "low"), high_line(map[2]),
                    rect_line("fillrect", b, "high"), rect_line("strokerect", b, "low")}));
    }
  }
}

// Deeper pictures follow the same rules piece by piece, the first half
// finished before the second is begun.
TEST(PanelsPicture, PiecesAreCutDepthFirst) {
  struct Case {
    int32 maxDepth, minWidth, minHeight;
    int32 width, height;
  };
  const Case cases[] = {{12, 20, 20, 640, 480}, {4, 20, 20, 200, 150}, {30, 2, 2, 64, 48},
                        {1000, 2, 2, 33, 17},   {6, 50, 3, 300, 300},  {12, 20, 20, 21, 300}};
  for (const Case& c : cases) {
    for (unsigned seed : {1u, 7u, 42u}) {
      SCOPED_TRACE(testing::Message() << "depth " << c.maxDepth << " min " << c.minWidth << "x"
                                      << c.minHeight << " view " << c.width << "x" << c.height
                                      << " seed " << seed);
      Stage stage(c.width, c.height);
      BMessage settings = Settings(c.maxDepth, c.minWidth, c.minHeight, 7);
      Panels p(&settings, 0);
      p.StartSaver(&stage.view(), false);
      Expected e{static_cast<uint32>(c.maxDepth), static_cast<uint32>(c.minWidth),
                 static_cast<uint32>(c.minHeight), 7, PanelsProbe::colorMap(p),
                 PanelsProbe::currentColor(p), {}};
      srandom(seed);
      e.lines.push_back(rect_line("fillrect", stage->Bounds(), "low"));
      e.piece(stage->Bounds(), 0);
      const long next = random();

      srandom(seed);
      TraceCapture trace;
      p.Draw(&stage.view(), 0);
      ASSERT_EQ(trace.Lines(), e.lines);
      EXPECT_EQ(random(), next);
    }
  }
}

// No picture has more than 2^maxDepth panels; a piece at depth maxDepth is
// always a panel and one at depth 0 is always cut if large enough.
TEST(PanelsPicture, DepthLimitsThePanels) {
  for (const int32 depth : {1, 2, 3, 5}) {
    SCOPED_TRACE(depth);
    Stage stage(640, 480);
    BMessage settings = Settings(depth, 2, 2);
    Panels p(&settings, 0);
    p.StartSaver(&stage.view(), false);
    srandom(3);
    size_t most = 0;
    for (int picture = 0; picture < 40; ++picture) {
      TraceCapture trace;
      p.Draw(&stage.view(), picture);
      const size_t n = panels_in(trace.Lines()).size();
      EXPECT_GE(n, 2u);
      EXPECT_LE(n, size_t{1} << depth);
      most = std::max(most, n);
    }
    if (depth <= 2) {
      EXPECT_EQ(most, size_t{1} << depth);  // the limit is reached
    }
  }

  Stage stage(640, 480);
  BMessage settings = Settings(8, 2, 2);
  Panels p(&settings, 0);
  p.StartSaver(&stage.view(), false);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    srandom(seed);
    const long second = (random(), random());
    srandom(seed);
    TraceCapture trace;
    PanelsProbe::panels(p, &stage.view(), stage->Bounds(), 8);
    EXPECT_EQ(panels_in(trace.Lines()).size(), 1u);
    EXPECT_EQ(random(), second);  // one draw only
  }
}

// A view narrower than minWidth or lower than minHeight is one panel; and
// no piece smaller than the minimum is ever cut, so no panel is narrower
// than half of it.
TEST(PanelsPicture, SizeLimitsThePieces) {
  struct Case {
    int32 width, height, minWidth, minHeight;
    bool single;
  };
  const Case cases[] = {
      {20, 300, 20, 20, true},   // 19 wide
      {300, 20, 20, 20, true},   // 19 high
      {21, 21, 20, 20, false},   // 20 x 20 may be cut
      {640, 480, -1, 20, true},  // a negative minimum is a huge one
      {640, 480, 20, INT32_MIN, true},
      {3, 3, 0, 1, false},       // raised to 2: 2 x 2 may still be cut
      {2, 2, 0, 0, true},        // 1 x 1 may not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " min " << c.minWidth << "x"
                                    << c.minHeight);
    Stage stage(c.width, c.height);
    BMessage settings = Settings(1000, c.minWidth, c.minHeight);
    Panels p(&settings, 0);
    p.StartSaver(&stage.view(), false);
    size_t most = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
      srandom(seed);
      TraceCapture trace;
      p.Draw(&stage.view(), 0);
      const auto panels = panels_in(trace.Lines());
      most = std::max(most, panels.size());
      // Pieces of a cut: each half of a piece at least the minimum.
      for (const BRect& r : panels.size() > 1 ? panels : std::vector<BRect>{}) {
        EXPECT_GT(r.right - r.left, (PanelsProbe::minWidth(p) - 1) / 2.0f - 0.01f);
        EXPECT_GT(r.bottom - r.top, (PanelsProbe::minHeight(p) - 1) / 2.0f - 0.01f);
      }
    }
    if (c.single) {
      EXPECT_EQ(most, 1u);
    } else {
      EXPECT_GT(most, 1u);
    }
  }
}

// Every panel takes the next colour, round the colours in use; the count
// runs on across pictures and runs.
TEST(PanelsPicture, ColoursRunOnInOrder) {
  struct Case {
    int32 ncolors;
    uint32 inUse;
  };
  for (const Case c : {Case{64, 64}, Case{3, 3}, Case{1, 1}, Case{255, 255}, Case{300, 255},
                       Case{0, 1}, Case{-7, 1}}) {
    SCOPED_TRACE(c.ncolors);
    Stage stage(10, 10);
    BMessage settings = Settings(12, 20, 20, c.ncolors);  // a 10 x 10 view is one panel
    Panels p(&settings, 0);
    const rgb_color* map = PanelsProbe::colorMap(p);
    uint32 expected = 0;
    for (int run = 0; run < 2; ++run) {
      p.StartSaver(&stage.view(), run == 1);
      for (int picture = 0; picture < 300; ++picture) {
        expected = expected + 1 >= c.inUse ? 0 : expected + 1;
        p.Draw(&stage.view(), picture);
        ASSERT_EQ(PanelsProbe::currentColor(p), expected) << picture;
        ASSERT_EQ(stage->HighColor(), map[expected]) << picture;
        rgb_color want = map[expected];
        want.alpha = 255;
        ASSERT_EQ(stage.pixel(5, 5), want);
      }
      p.StopSaver();
    }
    if (c.ncolors == 64) {
      // The very first panel of a fresh object has colour 1.
      Panels fresh(&settings, 0);
      fresh.StartSaver(&stage.view(), false);
      fresh.Draw(&stage.view(), 0);
      EXPECT_EQ(PanelsProbe::currentColor(fresh), 1u);
    }
  }
}

TEST(PanelsPicture, PictureIsClearedAndOutlined) {
  Stage stage(64, 48);
  stage.canvas().Fill(umbra::pack_opaque(rgb_color{200, 100, 50, 255}));
  BMessage settings = Settings(1, 20, 20, 2);
  Panels p(&settings, 0);
  p.StartSaver(&stage.view(), false);
  srandom(2);
  p.Draw(&stage.view(), 0);
  // Nothing of the old picture is left, and the outline runs round the view.
  EXPECT_EQ(stage.CountPixels(rgb_color{200, 100, 50, 255}), 0);
  for (int x = 0; x < 64; ++x) {
    EXPECT_EQ(stage.pixel(x, 0), (rgb_color{0, 0, 0, 255})) << x;
    EXPECT_EQ(stage.pixel(x, 47), (rgb_color{0, 0, 0, 255})) << x;
  }
}

}  // namespace
