// The pool and its free list, the motion and drawing of records, bursts and
// launches.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "FireworksProbe.h"
#include "Message.h"
#include "Stage.h"
#include "View.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;

constexpr rgb_color kRed = {255, 0, 0, 255};

// A module whose Draw never launches on its own ("frequency" so large that
// random() mod it is 0 only for a draw of exactly 0), so that a test can
// place the records it needs by hand.
struct Quiet {
  explicit Quiet(int32 count, int32 scatter = 20) {
    settings.AddInt32("count", count);
    settings.AddInt32("scatter", scatter);
    settings.AddInt32("frequency", -1);
  }
  BMessage settings;
};

projectile* Place(Fireworks& f, int32 px, int32 py, int32 dx, int32 dy, int32 size, int32 growth,
                  int32 fuse, bool rocket) {
  projectile* p = f.get_projectile();
  p->x = px * 1024;
  p->y = py * 1024;
  p->dx = dx;
  p->dy = dy;
  p->size = size;
  p->growth = growth;
  p->fuse = fuse;
  p->isRocket = rocket;
  p->color = kRed;
  return p;
}

TEST(FireworksPool, FreeListStartsWithTheLastRecordAndReusesTheLastFreed) {
  Quiet q(5);
  Fireworks f(&q.settings, 0);
  projectile* pool = FireworksProbe::pool(f);
  for (int32 i = 0; i < 5; ++i) EXPECT_TRUE(pool[i].onFreeList);

  // Handed out in reverse array order.
  for (int32 i = 4; i >= 0; --i) {
    projectile* p = f.get_projectile();
    ASSERT_EQ(p, &pool[i]);
    EXPECT_FALSE(p->onFreeList);
    EXPECT_EQ(p->nextFree, nullptr);
  }
  EXPECT_EQ(f.get_projectile(), nullptr);
  EXPECT_EQ(FireworksProbe::freeList(f), nullptr);

  f.free_projectile(&pool[1]);
  f.free_projectile(&pool[3]);
  EXPECT_TRUE(pool[3].onFreeList);
  EXPECT_EQ(pool[3].nextFree, &pool[1]);
  EXPECT_EQ(f.get_projectile(), &pool[3]);
  f.free_projectile(&pool[0]);
  EXPECT_EQ(f.get_projectile(), &pool[0]);
  EXPECT_EQ(f.get_projectile(), &pool[1]);
  EXPECT_EQ(f.get_projectile(), nullptr);
}

// Position moves by the old velocity; the pull downwards is the new size / 64.
TEST(FireworksPool, MotionUsesOldVelocityAndNewSize) {
  Quiet q(10);
  Fireworks f(&q.settings, 0);
  Stage stage(640, 480);
  f.StartSaver(&stage.view(), false);
  FireworksProbe::SetViewSize(f, 639, 479);
  projectile* p = Place(f, 100, 100, 2048, -1024, 4096, -64, 0, false);
  TraceCapture trace;
  f.Draw(&stage.view(), 0);
  EXPECT_EQ(p->size, 4032);
  EXPECT_EQ(p->x, 102 * 1024);
  EXPECT_EQ(p->y, 99 * 1024);
  EXPECT_EQ(p->dy, -1024 + 4032 / 64);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"fillrect 100 100 104 104 low", "high 255 0 0 255",
                                                     "fillellipse 102 99 105 102 high", "sync"}));
  // The square shown is red; the erased one is the low colour.
  EXPECT_EQ(stage.pixel(103, 100), kRed);
}

// The live area excludes column and row 0 and stops one short of the
// measured width and height; squares of 3 pixels or more are ellipses.
TEST(FireworksPool, RecordsLiveInsideTheAreaAndAreDrawnBySize) {
  enum Shape { kFreed, kRect, kEllipse };
  struct Case {
    const char* what;
    int32 px, py, size, growth, fuse;
    bool rocket;
    Shape shape;
  };
  const Case cases[] = {
      {"column 0", 0, 100, 2048, 0, 0, false, kFreed},
      {"column 1", 1, 100, 2048, 0, 0, false, kRect},
      {"last column inside", 638, 100, 2048, 0, 0, false, kRect},
      {"column of the width", 639, 100, 2048, 0, 0, false, kFreed},
      {"column left of the view", -1, 100, 2048, 0, 0, false, kFreed},
      {"row 0", 100, 0, 2048, 0, 0, false, kFreed},
      {"row 1", 100, 1, 2048, 0, 0, false, kRect},
      {"last row inside", 100, 478, 2048, 0, 0, false, kRect},
      {"row of the height", 100, 479, 2048, 0, 0, false, kFreed},
      {"size to 0", 100, 100, 1024, -1024, 0, false, kFreed},
      {"size to 1", 100, 100, 1024, -1023, 0, false, kRect},
      {"size 3071", 100, 100, 3071, 0, 0, false, kRect},
      {"size 3072", 100, 100, 3072, 0, 0, false, kEllipse},
      {"rocket with fuse left", 100, 100, 8000, 0, 2, true, kEllipse},
      {"rocket out of fuse", 100, 100, 8000, 0, 1, true, kFreed},
      {"rocket out of the view", 639, 100, 8000, 0, 50, true, kFreed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Quiet q(1);
    Fireworks f(&q.settings, 0);
    Stage stage(640, 480);
    f.StartSaver(&stage.view(), false);
    FireworksProbe::SetViewSize(f, 639, 479);
    projectile* p = Place(f, c.px, c.py, 0, 0, c.size, c.growth, c.fuse, c.rocket);
    srandom(3);
    TraceCapture trace;
    f.Draw(&stage.view(), 0);
    const std::vector<std::string> lines = trace.Lines();
    const int32 ns = p->size >> 10;
    const std::string square = std::to_string(c.px) + " " + std::to_string(c.py) + " " +
                               std::to_string(c.px + ns) + " " + std::to_string(c.py + ns) + " high";
    auto has = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    switch (c.shape) {
      case kFreed:
        // A rocket that burns out bursts into its own record, which is then
        // in use again as a piece; everything else stays free.
        if (c.rocket && c.fuse == 1) {
          EXPECT_FALSE(p->onFreeList);
          EXPECT_FALSE(p->isRocket);
        } else {
          EXPECT_TRUE(p->onFreeList);
        }
        EXPECT_FALSE(has("high 255 0 0 255"));
        break;
      case kRect:
        EXPECT_FALSE(p->onFreeList);
        EXPECT_TRUE(has("fillrect " + square));
        break;
      case kEllipse:
        EXPECT_FALSE(p->onFreeList);
        EXPECT_TRUE(has("fillellipse " + square));
        break;
    }
  }
}

// A burst: the rocket's record becomes the first piece, the others copy
// from that piece, and records earlier in the array wait for the next frame.
TEST(FireworksPool, BurstTurnsTheRocketIntoItsFirstPiece) {
  Quiet q(100);
  Fireworks f(&q.settings, 0);
  Stage stage(640, 480);
  f.StartSaver(&stage.view(), false);
  FireworksProbe::SetViewSize(f, 639, 479);
  projectile* pool = FireworksProbe::pool(f);
  projectile* rocket = Place(f, 300, 200, 1000, -2000, 8000, 0, 1, true);
  ASSERT_EQ(rocket, &pool[99]);
  const int32 x = 300 * 1024 + 1000;
  const int32 y = 200 * 1024 - 2000;
  const int32 dy = -2000 + 8000 / 64;

  srandom(11);
  TraceCapture trace;
  f.Draw(&stage.view(), 0);
  // Only the rocket's old square is erased: no piece moves in this frame.
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"fillrect 300 200 307 207 low", "sync"}));

  srandom(11);
  random();  // the launch odds
  const int32 n = static_cast<int32>(random() % 20 + 10);
  EXPECT_FALSE(rocket->isRocket);
  EXPECT_FALSE(rocket->onFreeList);
  EXPECT_EQ(rocket->x, x);
  EXPECT_EQ(rocket->y, y);
  const int32 firstDx = static_cast<int32>(random() % 5000) + 1000 - 2500;
  const int32 firstDy = static_cast<int32>(random() % 5000) + dy - 2500;
  const int32 firstGrowth = static_cast<int32>(random() % 50) - 60;
  EXPECT_EQ(rocket->dx, firstDx);
  EXPECT_EQ(rocket->dy, firstDy);
  EXPECT_EQ(rocket->growth, firstGrowth);
  EXPECT_EQ(rocket->size, 5333);
  EXPECT_EQ(rocket->fuse, 0);
  EXPECT_EQ(rocket->color, kRed);

  for (int32 k = 1; k < n; ++k) {
    SCOPED_TRACE(k);
    const projectile& piece = pool[99 - k];
    EXPECT_FALSE(piece.onFreeList);
    EXPECT_FALSE(piece.isRocket);
    EXPECT_EQ(piece.x, x);
    EXPECT_EQ(piece.y, y);
    EXPECT_EQ(piece.dx, static_cast<int32>(random() % 5000) + firstDx - 2500);
    EXPECT_EQ(piece.dy, static_cast<int32>(random() % 5000) + firstDy - 2500);
    EXPECT_EQ(piece.growth, static_cast<int32>(random() % 50) - 60);
    EXPECT_EQ(piece.size, 3555);
    EXPECT_EQ(piece.color, kRed);
  }
  EXPECT_TRUE(pool[99 - n].onFreeList);
  EXPECT_EQ(FireworksProbe::freeList(f), &pool[99 - n]);
  EXPECT_EQ(FireworksProbe::InUse(f), n);
}

// Pieces placed in records later in the array move in the burst's frame.
TEST(FireworksPool, PiecesLaterInTheArrayMoveInTheSameFrame) {
  Quiet q(3, 4);
  Fireworks f(&q.settings, 0);
  Stage stage(640, 480);
  f.StartSaver(&stage.view(), false);
  FireworksProbe::SetViewSize(f, 639, 479);
  projectile* pool = FireworksProbe::pool(f);
  // The rocket in record 0; records 1 and 2 free, 1 at the head.
  for (int32 i = 0; i < 3; ++i) f.get_projectile();
  f.free_projectile(&pool[2]);
  f.free_projectile(&pool[1]);
  f.free_projectile(&pool[0]);
  Place(f, 300, 200, 0, 0, 8000, 0, 1, true);

  srandom(5);
  f.Draw(&stage.view(), 0);
  srandom(5);
  random();
  const int32 n = std::min<int32>(static_cast<int32>(random() % 4 + 2), 3);
  ASSERT_GE(n, 2);
  const int32 x = 300 * 1024;
  const int32 y = 200 * 1024;
  const int32 dy = 8000 / 64;
  const int32 firstDx = static_cast<int32>(random() % 5000) - 2500;
  const int32 firstDy = static_cast<int32>(random() % 5000) + dy - 2500;
  random();
  EXPECT_EQ(pool[0].x, x);  // waits for the next frame
  for (int32 k = 1; k < n; ++k) {
    SCOPED_TRACE(k);
    const int32 pdx = static_cast<int32>(random() % 5000) + firstDx - 2500;
    const int32 pdy = static_cast<int32>(random() % 5000) + firstDy - 2500;
    const int32 growth = static_cast<int32>(random() % 50) - 60;
    EXPECT_EQ(pool[k].x, x + pdx);
    EXPECT_EQ(pool[k].y, y + pdy);
    EXPECT_EQ(pool[k].size, 3555 + growth);
    EXPECT_EQ(pool[k].dy, pdy + (3555 + growth) / 64);
  }
}

// With a pool of one, the burst is the rocket's own record; the other
// requests find nothing free and draw no random numbers.
TEST(FireworksPool, CountOneBurstsIntoExactlyOnePiece) {
  BMessage settings;
  settings.AddInt32("count", 1);
  settings.AddInt32("frequency", -1);
  Fireworks f(&settings, 0);
  Stage stage(640, 480);
  f.StartSaver(&stage.view(), false);
  FireworksProbe::SetViewSize(f, 639, 479);
  projectile* p = Place(f, 300, 200, 0, 0, 8000, 0, 1, true);
  srandom(21);
  f.Draw(&stage.view(), 0);
  const long next = random();

  srandom(21);
  for (int32 i = 0; i < 1 + 1 + 3; ++i) random();  // odds, piece count, one piece
  EXPECT_EQ(next, random());
  EXPECT_FALSE(p->onFreeList);
  EXPECT_FALSE(p->isRocket);
  EXPECT_EQ(p->size, 5333);
  EXPECT_EQ(FireworksProbe::freeList(f), nullptr);
}

// A huge "scatter" asks for more pieces than the pool has: the burst fills
// the pool and returns at once instead of making billions of requests.
TEST(FireworksPool, HugeScatterFillsThePoolAndNoMore) {
  for (int32 scatter : {INT32_MAX, -1, INT32_MIN}) {
    SCOPED_TRACE(scatter);
    Quiet q(100, scatter);
    Fireworks f(&q.settings, 0);
    Stage stage(640, 480);
    f.StartSaver(&stage.view(), false);
    FireworksProbe::SetViewSize(f, 639, 479);
    Place(f, 300, 200, 0, 0, 8000, 0, 1, true);
    srandom(2);
    f.Draw(&stage.view(), 0);
    EXPECT_EQ(FireworksProbe::InUse(f), 100);
    EXPECT_EQ(FireworksProbe::freeList(f), nullptr);
    // The full pool goes on flying; a launch finds no record and is skipped.
    f.Draw(&stage.view(), 1);
    EXPECT_EQ(FireworksProbe::InUse(f), 100);
  }
}

struct Launched {
  projectile p;
  bool made;
};

Launched LaunchOn(int32 width, int32 height, unsigned seed) {
  Quiet q(1);
  Fireworks f(&q.settings, 0);
  Stage stage(width, height);
  srandom(seed);
  const BRect b = stage->Bounds();
  f.launch(static_cast<int32>(b.right) * 1000, static_cast<int32>(b.bottom) * 1000, 100, &stage.view());
  projectile* p = FireworksProbe::pool(f);
  return {*p, !p->onFreeList};
}

TEST(FireworksLaunch, RocketsStartInRangeWithASaturatedColour) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    const Launched l = LaunchOn(640, 601, seed);  // bounds height 600: full speed
    ASSERT_TRUE(l.made);
    const projectile& p = l.p;
    EXPECT_TRUE(p.isRocket);
    EXPECT_GE(p.x, 0);
    EXPECT_LT(p.x, 639000);
    EXPECT_GT(p.x + 200 * p.dx, 0);
    EXPECT_LT(p.x + 200 * p.dx, 639000);
    EXPECT_GE(p.dx, -29999);
    EXPECT_LE(p.dx, 30000);
    EXPECT_EQ(p.y, 600000);
    EXPECT_GE(p.dy, -13000);
    EXPECT_LE(p.dy, -9001);
    EXPECT_GE(p.fuse, 45);
    EXPECT_LE(p.fuse, 129);
    EXPECT_EQ(p.size, 8000);
    EXPECT_EQ(p.growth, 0);
    const uint8 hi = std::max({p.color.red, p.color.green, p.color.blue});
    const uint8 lo = std::min({p.color.red, p.color.green, p.color.blue});
    EXPECT_EQ(hi, 255);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(p.color.alpha, 255);
  }
}

// In a view at most 599 high (bounds), velocities are a quarter and the fuse
// an eighth of the same launch in a taller view.
TEST(FireworksLaunch, SmallViewRocketsAreSlowerAndShorter) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const Launched big = LaunchOn(640, 601, seed);
    const Launched small = LaunchOn(640, 600, seed);
    ASSERT_TRUE(big.made && small.made);
    EXPECT_EQ(small.p.x, big.p.x);
    EXPECT_EQ(small.p.dx, big.p.dx >> 2);
    EXPECT_EQ(small.p.dy, big.p.dy >> 2);
    EXPECT_EQ(small.p.fuse, big.p.fuse >> 3);
    EXPECT_GE(small.p.fuse, 5);
    EXPECT_LE(small.p.fuse, 16);
    EXPECT_EQ(small.p.size, 8000);
    EXPECT_EQ(small.p.color, big.p.color);
  }
  // A 640 x 480 view is small.
  const Launched l = LaunchOn(640, 480, 9);
  EXPECT_LE(l.p.fuse, 16);
}

// Draw measures the view at a launch and moves the new rocket at once.
TEST(FireworksLaunch, DrawLaunchesWithTheOddsAndMeasuresTheView) {
  BMessage settings;
  settings.AddInt32("frequency", 1);
  Fireworks f(&settings, 0);
  Stage stage(640, 480);
  f.StartSaver(&stage.view(), false);
  srandom(4);
  f.Draw(&stage.view(), 0);
  EXPECT_EQ(FireworksProbe::viewWidth(f), 639);
  EXPECT_EQ(FireworksProbe::viewHeight(f), 479);
  EXPECT_EQ(FireworksProbe::InUse(f), 1);
  const projectile& p = FireworksProbe::pool(f)[99];
  EXPECT_TRUE(p.isRocket);
  EXPECT_LT(p.y, 479000);  // already moved up by its first step
}

// One pixel wide leaves no launch column: the launch is skipped without
// taking a record or drawing a number. Two pixels wide still launches.
TEST(FireworksLaunch, ViewOnePixelWideSkipsTheLaunch) {
  Quiet q(10);
  Fireworks f(&q.settings, 0);
  Stage stage(1, 480);
  for (int32 xlim : {0, 1, -1000}) {
    srandom(8);
    f.launch(xlim, 479000, 100, &stage.view());
    EXPECT_EQ(FireworksProbe::InUse(f), 0);
    const long next = random();
    srandom(8);
    EXPECT_EQ(next, random());
  }

  BMessage every;
  every.AddInt32("frequency", 1);
  Fireworks g(&every, 0);
  g.StartSaver(&stage.view(), false);
  for (int32 frame = 0; frame < 50; ++frame) g.Draw(&stage.view(), frame);
  EXPECT_EQ(FireworksProbe::InUse(g), 0);
  EXPECT_EQ(FireworksProbe::viewWidth(g), 0);

  Stage two(2, 2);
  srandom(8);
  f.launch(1000, 1000, 100, &two.view());
  ASSERT_EQ(FireworksProbe::InUse(f), 1);
  const projectile& p = FireworksProbe::pool(f)[9];
  EXPECT_GT(p.x + 200 * p.dx, 0);
  EXPECT_LT(p.x + 200 * p.dx, 1000);
}

// StartSaver does not reset the pool: records in flight carry on.
TEST(FireworksPool, RecordsCarryOverToTheNextRun) {
  Quiet q(4);
  Fireworks f(&q.settings, 0);
  Stage stage(640, 480);
  f.StartSaver(&stage.view(), false);
  FireworksProbe::SetViewSize(f, 639, 479);
  projectile* p = Place(f, 100, 100, 1024, 0, 2048, 0, 0, false);
  f.Draw(&stage.view(), 0);
  f.StopSaver();
  f.StartSaver(&stage.view(), false);
  EXPECT_FALSE(p->onFreeList);
  f.Draw(&stage.view(), 0);
  EXPECT_EQ(p->x, 102 * 1024);
}

}  // namespace
