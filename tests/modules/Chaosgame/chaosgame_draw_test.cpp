// Corners and their colours, the points of a frame, the restarts, and views
// too small to divide by.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ChaosgameProbe.h"
#include "Message.h"
#include "Stage.h"
#include "View.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;

constexpr rgb_color kBlack = {0, 0, 0, 255};

// Uniform colour maps draw two numbers and are never black, which keeps the
// random sequence of StartSaver easy to follow and every point visible.
BMessage Settings(int32 count, int32 cycles, int32 size, int32 ncolors = 64) {
  BMessage m;
  m.AddInt32("count", count);
  m.AddInt32("cycles", cycles);
  m.AddInt32("size", size);
  m.AddInt32("ncolors", ncolors);
  m.AddInt32("colormapKind", 0);
  return m;
}

struct Start {
  int32 corners;
  uint32 color[4];
  int32 x[4], y[4];
  int32 currentX, currentY;
};

// What startover makes from the generator's next numbers.
void StartOver(Start& s, uint32 n, int32 w, int32 h) {
  auto next = [] { return static_cast<uint32>(random()); };
  s.color[0] = next() % n;
  if (s.corners == 3) {
    s.color[1] = (s.color[0] + n / 7 + next() % (2 * n / 7 + 1)) % n;
    s.color[2] = (s.color[0] + 4 * n / 7 + next() % (2 * n / 7 + 1)) % n;
  } else {
    s.color[1] = (s.color[0] + n / 7 + next() % (n / 7 + 1)) % n;
    s.color[2] = (s.color[0] + 3 * n / 7 + next() % (n / 7 + 1)) % n;
    s.color[3] = (s.color[0] + 5 * n / 7 + next() % (n / 7 + 1)) % n;
  }
  for (int32 k = 0; k < s.corners; ++k) {
    s.x[k] = static_cast<int32>(next() % w);
    s.y[k] = static_cast<int32>(next() % h);
  }
  s.currentX = static_cast<int32>(next() % w);
  s.currentY = static_cast<int32>(next() % h);
}

void ExpectState(const Chaosgame& c, const Start& s) {
  ASSERT_EQ(ChaosgameProbe::cornerCount(c), s.corners);
  for (int32 k = 0; k < s.corners; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(static_cast<uint32>(ChaosgameProbe::cornerColor(c, k)), s.color[k]);
    EXPECT_EQ(ChaosgameProbe::corner(c, k), BPoint(s.x[k], s.y[k]));
  }
  EXPECT_EQ(ChaosgameProbe::currentX(c), s.currentX);
  EXPECT_EQ(ChaosgameProbe::currentY(c), s.currentY);
}

// StartSaver draws the map's numbers, the corner count (unless "size" fixes
// it), then the corner colours, each corner's x and y, and the start point.
TEST(ChaosgameCorners, StartSaverDrawsInOrder) {
  for (int32 size : {1, 3, 4, 0, -7}) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::to_string(size) + " seed " + std::to_string(seed));
      BMessage settings = Settings(10, 100, size);
      Chaosgame c(&settings, 0);
      Stage stage(200, 100);
      srandom(seed);
      c.StartSaver(&stage.view(), false);
      EXPECT_EQ(ChaosgameProbe::viewWidth(c), 199);
      EXPECT_EQ(ChaosgameProbe::viewHeight(c), 99);

      srandom(seed);
      random();
      random();
      Start s{};
      s.corners = size == 3 || size == 4 ? size : 3 + static_cast<int32>(random() & 1);
      StartOver(s, 64, 199, 99);
      ExpectState(c, s);
    }
  }
}

TEST(ChaosgameCorners, SizeFixesTheCornerCountOrLeavesItToChance) {
  struct Case {
    int32 size;
    bool three, four;
  };
  const Case cases[] = {{3, true, false}, {4, false, true}, {1, true, true},
                        {0, true, true},  {5, true, true},  {-1, true, true}, {INT32_MAX, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    BMessage settings = Settings(10, 100, c.size);
    Chaosgame g(&settings, 0);
    Stage stage(50, 50);
    srandom(17);
    bool seen[5] = {};
    for (int32 run = 0; run < 40; ++run) {
      g.StartSaver(&stage.view(), false);
      const int32 n = ChaosgameProbe::cornerCount(g);
      ASSERT_TRUE(n == 3 || n == 4);
      seen[n] = true;
      g.Draw(&stage.view(), 0);
      // A buffer for every corner in use; none beyond what was ever used.
      for (int32 k = 0; k < n; ++k) EXPECT_NE(ChaosgameProbe::cornerPoints(g, k), nullptr);
    }
    EXPECT_EQ(seen[3], c.three);
    EXPECT_EQ(seen[4], c.four);
    if (!c.four) {
      EXPECT_EQ(ChaosgameProbe::cornerPoints(g, 3), nullptr);
    }
  }
}

TEST(ChaosgameCorners, BuffersAreKeptAcrossRuns) {
  BMessage settings = Settings(10, 100, 4);
  Chaosgame c(&settings, 0);
  Stage stage(50, 50);
  c.StartSaver(&stage.view(), false);
  BPoint* first[4];
  for (int32 k = 0; k < 4; ++k) first[k] = ChaosgameProbe::cornerPoints(c, k);
  c.StartSaver(&stage.view(), false);
  for (int32 k = 0; k < 4; ++k) EXPECT_EQ(ChaosgameProbe::cornerPoints(c, k), first[k]);
}

// Corner colours lie at fixed offset ranges from the first colour, which
// covers the whole map; corners and the start point avoid the last column
// and row of the bounds.
TEST(ChaosgameCorners, ColourOffsetsAndPositionsCoverTheirRanges) {
  struct Case {
    int32 size;
    int32 ncolors;
    std::vector<std::pair<uint32, uint32>> offsets;  // for corners 1, 2, 3
  };
  const Case cases[] = {
      {3, 64, {{9, 27}, {36, 54}}},
      {4, 64, {{9, 18}, {27, 36}, {45, 54}}},
      {3, 7, {{1, 3}, {4, 6}}},
      {4, 7, {{1, 2}, {3, 4}, {5, 6}}},
      {3, 5, {{0, 1}, {2, 3}}},
      {4, 6, {{0, 0}, {2, 2}, {4, 4}}},
      {3, 1, {{0, 0}, {0, 0}}},
      {4, 1, {{0, 0}, {0, 0}, {0, 0}}},
      {3, 0, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " corners, " + std::to_string(c.ncolors) + " colours");
    BMessage settings = Settings(10, 100, c.size, c.ncolors);
    Chaosgame g(&settings, 0);
    Stage stage(64, 48);
    srandom(99);
    g.StartSaver(&stage.view(), false);
    const uint32 n = ChaosgameProbe::colorCount(g);
    std::vector<uint32> lo(4, UINT32_MAX), hi(4, 0);
    int32 maxX = 0, maxY = 0, minX = INT32_MAX, minY = INT32_MAX;
    for (int32 round = 0; round < 3000; ++round) {
      g.startover();
      const uint32 c0 = static_cast<uint32>(ChaosgameProbe::cornerColor(g, 0));
      lo[0] = std::min(lo[0], c0);
      hi[0] = std::max(hi[0], c0);
      for (int32 k = 1; k < c.size; ++k) {
        const uint32 ck = static_cast<uint32>(ChaosgameProbe::cornerColor(g, k));
        ASSERT_LT(ck, n);
        const uint32 off = (ck + n - c0) % n;
        lo[k] = std::min(lo[k], off);
        hi[k] = std::max(hi[k], off);
      }
      for (int32 k = 0; k < c.size; ++k) {
        const BPoint p = ChaosgameProbe::corner(g, k);
        maxX = std::max(maxX, static_cast<int32>(p.x));
        maxY = std::max(maxY, static_cast<int32>(p.y));
        minX = std::min(minX, static_cast<int32>(p.x));
        minY = std::min(minY, static_cast<int32>(p.y));
      }
      maxX = std::max(maxX, ChaosgameProbe::currentX(g));
      maxY = std::max(maxY, ChaosgameProbe::currentY(g));
    }
    EXPECT_EQ(lo[0], 0u);
    EXPECT_EQ(hi[0], n - 1);
    for (int32 k = 1; k < c.size; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(lo[k], c.offsets[k - 1].first);
      EXPECT_EQ(hi[k], c.offsets[k - 1].second);
    }
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxX, 62);
    EXPECT_EQ(maxY, 46);
  }
}

// Each step goes halfway (rounding down) towards a random corner and is
// plotted in that corner's colour; the frame draws exactly its points.
TEST(ChaosgameDraw, PointsGoHalfwayAndTakeTheCornersColour) {
  for (int32 count : {100, 2000}) {  // one line array each, or one line per point
    SCOPED_TRACE(count);
    BMessage settings = Settings(count, 100, 1);
    Chaosgame c(&settings, 0);
    Stage stage(120, 90);
    srandom(5);
    c.StartSaver(&stage.view(), false);
    const int32 corners = ChaosgameProbe::cornerCount(c);
    int32 x = ChaosgameProbe::currentX(c);
    int32 y = ChaosgameProbe::currentY(c);

    srandom(6);
    c.Draw(&stage.view(), 1);  // not a restart: the view keeps its black

    srandom(6);
    std::vector<std::vector<BPoint>> expected(corners);
    for (int32 i = 0; i < count; ++i) {
      const int32 j = static_cast<int32>(random() % corners);
      const BPoint k = ChaosgameProbe::corner(c, j);
      x = (static_cast<int32>(k.x) + x) / 2;
      y = (static_cast<int32>(k.y) + y) / 2;
      expected[j].push_back(BPoint(x, y));
    }
    EXPECT_EQ(ChaosgameProbe::currentX(c), x);
    EXPECT_EQ(ChaosgameProbe::currentY(c), y);

    umbra::Canvas picture(120, 90);
    picture.Fill(umbra::pack_opaque(kBlack));
    for (int32 j = 0; j < corners; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(ChaosgameProbe::batchCount(c, j), 0);
      const BPoint* got = ChaosgameProbe::cornerPoints(c, j);
      for (size_t i = 0; i < expected[j].size(); ++i) ASSERT_EQ(got[i], expected[j][i]) << i;
      const rgb_color color = ChaosgameProbe::colorMap(c)[ChaosgameProbe::cornerColor(c, j)];
      for (const BPoint& p : expected[j]) picture.FillRect(BRect(p, p), umbra::pack_opaque(color));
    }
    for (int32 py = 0; py < 90; ++py)
      for (int32 px = 0; px < 120; ++px)
        ASSERT_EQ(stage.canvas().at(px, py), picture.at(px, py)) << px << "," << py;
  }
}

// The points drawn in one frame, counted from the draw calls.
int32 PointsDrawn(const std::vector<std::string>& lines) {
  int32 n = 0;
  for (const std::string& line : lines)
    if (line.rfind("addline ", 0) == 0 || line.rfind("line ", 0) == 0) ++n;
  return n;
}

bool Restarted(const std::vector<std::string>& lines, const std::string& fill) {
  return std::find(lines.begin(), lines.end(), fill) != lines.end();
}

TEST(ChaosgameDraw, CountOfZeroOrLessDrawsOnePointPerFrame) {
  for (int32 count : {0, -1, INT32_MIN, 1}) {
    SCOPED_TRACE(count);
    BMessage settings = Settings(count, 100, 1);
    Chaosgame c(&settings, 0);
    Stage stage(64, 48);
    c.StartSaver(&stage.view(), false);
    EXPECT_EQ(ChaosgameProbe::pointsPerFrame(c), 1);
    for (int32 frame = 0; frame < 4; ++frame) {
      TraceCapture trace;
      c.Draw(&stage.view(), frame);
      EXPECT_EQ(PointsDrawn(trace.Lines()), 1);
    }
    EXPECT_LE(stage.PixelsNot(kBlack).size(), 4u);
  }
}

// Frames 0, cycles, 2 cycles ... clear the view with the low colour and
// start over; a negative "cycles" is huge as unsigned and restarts only at
// frame 0; a "cycles" of 0 counts as 1.
TEST(ChaosgameDraw, RestartsEveryCyclesFrames) {
  struct Case {
    int32 cycles;
    std::vector<int32> restarts;  // among frames 0 .. 12
  };
  const Case cases[] = {
      {5, {0, 5, 10}},
      {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {100, {0}},
      {-1, {0}},
      {INT32_MIN, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycles);
    BMessage settings = Settings(300, c.cycles, 3);
    Chaosgame g(&settings, 0);
    Stage stage(64, 48);
    g.StartSaver(&stage.view(), false);
    std::vector<int32> restarts;
    for (int32 frame = 0; frame <= 12; ++frame) {
      TraceCapture trace;
      const BPoint before = ChaosgameProbe::corner(g, 0);
      const int32 colorBefore = ChaosgameProbe::cornerColor(g, 0);
      g.Draw(&stage.view(), frame);
      const std::vector<std::string> lines = trace.Lines();
      EXPECT_EQ(PointsDrawn(lines), 300);
      if (Restarted(lines, "fillrect 0 0 63 47 low")) {
        restarts.push_back(frame);
        // The fill comes before any point and is shown at once.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "fillrect 0 0 63 47 low");
        EXPECT_EQ(lines[1], "sync");
      } else {
        EXPECT_EQ(ChaosgameProbe::corner(g, 0), before);
        EXPECT_EQ(ChaosgameProbe::cornerColor(g, 0), colorBefore);
      }
    }
    EXPECT_EQ(restarts, c.restarts);
  }

  // Far into a run: a negative "cycles" still never restarts.
  BMessage settings = Settings(10, -1, 3);
  Chaosgame g(&settings, 0);
  Stage stage(64, 48);
  g.StartSaver(&stage.view(), false);
  for (int32 frame : {1000, 65536, INT32_MAX}) {
    TraceCapture trace;
    g.Draw(&stage.view(), frame);
    EXPECT_FALSE(Restarted(trace.Lines(), "fillrect 0 0 63 47 low")) << frame;
  }
}

// "cycles" 1: every frame shows only its own points.
TEST(ChaosgameDraw, CyclesOneShowsOneFrameAtATime) {
  BMessage settings = Settings(50, 1, 3);
  Chaosgame c(&settings, 0);
  Stage stage(200, 200);
  c.StartSaver(&stage.view(), false);
  for (int32 frame = 0; frame < 10; ++frame) {
    c.Draw(&stage.view(), frame);
    EXPECT_LE(stage.PixelsNot(kBlack).size(), 50u);
  }
}

// Too small to divide by: coordinates fall back to column or row 0.
TEST(ChaosgameDraw, ViewsUnderOnePixelDrawOnTheirEdge) {
  struct Case {
    int32 w, h;
    int32 maxX, maxY;
  };
  const Case cases[] = {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 1, 1, 0}, {1, 5, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    BMessage settings = Settings(40, 100, 1);
    Chaosgame g(&settings, 0);
    Stage stage(c.w, c.h);
    g.StartSaver(&stage.view(), false);
    for (int32 frame = 0; frame < 3; ++frame) g.Draw(&stage.view(), frame);
    for (int32 k = 0; k < ChaosgameProbe::cornerCount(g); ++k) {
      EXPECT_LE(ChaosgameProbe::corner(g, k).x, c.maxX);
      EXPECT_LE(ChaosgameProbe::corner(g, k).y, c.maxY);
    }
    // A uniform map is never black, so every point shows.
    const auto lit = stage.PixelsNot(kBlack);
    EXPECT_FALSE(lit.empty());
    for (auto [x, y] : lit) {
      EXPECT_LE(x, c.maxX);
      EXPECT_LE(y, c.maxY);
    }
  }
}

// A "count" too large for four buffers is capped per frame; the run goes on.
TEST(ChaosgameDraw, HugeCountIsCapped) {
  BMessage settings = Settings(INT32_MAX, 100, 4);
  Chaosgame c(&settings, 0);
  Stage stage(64, 48);
  c.StartSaver(&stage.view(), false);
  EXPECT_EQ(ChaosgameProbe::pointsPerFrame(c), Chaosgame::kMaxPointsPerFrame);
  c.Draw(&stage.view(), 0);
  for (int32 k = 0; k < 4; ++k) EXPECT_EQ(ChaosgameProbe::batchCount(c, k), 0);
  EXPECT_FALSE(stage.PixelsNot(kBlack).empty());
}

}  // namespace
