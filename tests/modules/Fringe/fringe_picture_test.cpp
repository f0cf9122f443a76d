// One picture per Draw: the random draws and their order, the colour of
// every pixel, the stop on user input outside the preview, the tick that
// frame 0 lengthens, and the line each frame prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Clock.h"
#include "ColorPrinter.h"
#include "FringeProbe.h"
#include "Message.h"
#include "Records.h"
#include "Stage.h"
#include "Trace.h"
#include "run/VirtualClock.h"
#include "colors.h"
#include "hsv.h"
#include "private/HostHooks.h"

namespace {

using umbra::test::AddColor;
using umbra::test::Stage;
using umbra::test::TraceCapture;

constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};
constexpr rgb_color kZero{0, 0, 0, 0};

// Fixed end colours red and blue, so that the ramp is known.
BMessage FixedColours(int32 offset, int32 ncolors) {
  BMessage m;
  m.AddBool("random", false);
  m.AddInt32("offset", offset);
  m.AddInt32("ncolors", ncolors);
  AddColor(m, "foreground", kRed);
  AddColor(m, "background", kBlue);
  return m;
}

int count_lines(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines) n += l == text;
  return n;
}

std::string addline(int x, int y, rgb_color c) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "addline %d %d %d %d %d %d %d %d", x, y, x + 1, y + 1,
                c.red, c.green, c.blue, c.alpha);
  return buffer;
}

// The draws of one picture: scale, then both centre offsets from the width.
struct Centre {
  double scale;
  long xo, yo;
};

Centre draw_centre(uint32 offset, int32 width) {
  Centre c;
  c.scale = static_cast<double>(random() % offset + 1);
  c.xo = random() % width - width / 2;
  c.yo = random() % width - width / 2;
  return c;
}

uint64 ring(const Centre& c, int x, int y, uint32 ncolors) {
  const double dx = x + c.xo, dy = y + c.yo;
  return static_cast<uint64>((dx * dx + dy * dy) / c.scale) % ncolors;
}

// A virtual clock on which the user touches the mouse just before the n-th
// idle_time read (1 = the first).
class InputOnRead : public umbra::VirtualClock {
 public:
  explicit InputOnRead(int read) : fInputRead(read) {}
  bigtime_t IdleTime() override {
    if (++fReads == fInputRead) {
      AddInput(Now() + 1);
      AdvanceTo(Now() + 1);
    }
    return VirtualClock::IdleTime();
  }

 private:
  int fInputRead;
  int fReads = 0;
};

// A virtual clock that moves on by `step` whenever it is read, as if every
// picture took that long between the two readings.
class SlowClock : public umbra::VirtualClock {
 public:
  explicit SlowClock(bigtime_t step) : fStep(step) {}
  bigtime_t RealTimeClockUsecs() override {
    AdvanceTo(Now() + fStep);
    return Now();
  }

 private:
  bigtime_t fStep;
};

TEST(FringePicture, StartSaverMeasuresTheViewAndDrawsNothing) {
  Stage stage(640, 480);
  stage.canvas().Fill(umbra::pack_opaque(rgb_color{9, 9, 9, 255}));
  BMessage settings;
  Fringe f(&settings, 0);
  TraceCapture trace;
  EXPECT_EQ(f.StartSaver(&stage.view(), true), B_OK);
  EXPECT_EQ(FringeProbe::viewWidth(f), 639);
  EXPECT_EQ(FringeProbe::viewHeight(f), 479);
  EXPECT_TRUE(FringeProbe::preview(f));
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"viewcolor 0 0 0 255"}));
  EXPECT_EQ(stage.CountPixels(rgb_color{9, 9, 9, 255}), 640 * 480);
  f.StartSaver(&stage.view(), false);
  EXPECT_FALSE(FringeProbe::preview(f));
}

// A 6 x 3 view measures 5 x 2: two rows of five one-step lines, each row a
// line array flushed with a Sync. The centre's row is drawn from the width.
TEST(FringePicture, EveryPixelTakesItsRingColour) {
  for (unsigned seed : {1u, 2u, 3u, 99u}) {
    SCOPED_TRACE(seed);
    Stage stage(6, 3);
    BMessage settings = FixedColours(7, 5);
    Fringe f(&settings, 0);
    f.StartSaver(&stage.view(), false);

    srandom(seed);
    const Centre c = draw_centre(7, 5);
    const long next = random();

    srandom(seed);
    TraceCapture trace;
    testing::internal::CaptureStdout();
    f.Draw(&stage.view(), 3);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(random(), next);  // three draws: the colours are fixed
    EXPECT_EQ(printed, "frame 3, TickSize() = 5000000\n");

    const rgb_color* map = FringeProbe::colorMap(f);
    ASSERT_NE(map, nullptr);
    std::vector<std::string> expected;
    for (int y = 0; y < 2; ++y) {
      expected.push_back("beginlines 5");
      for (int x = 0; x < 5; ++x) expected.push_back(addline(x, y, map[ring(c, x, y, 5)]));
      expected.push_back("endlines");
      expected.push_back("sync");
    }
    EXPECT_EQ(trace.Lines(), expected);

    // Each line's lower end is painted over by the next row.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) {
        rgb_color want = map[ring(c, x, y, 5)];
        want.alpha = 255;
        EXPECT_EQ(stage.pixel(x, y), want) << x << "," << y;
      }
  }
}

// Fixed colours give the closed ramp from the foreground towards the
// background, plus two zero entries; every picture makes the same one.
TEST(FringePicture, FixedColoursGiveTheSameRampEveryPicture) {
  Stage stage(4, 4);
  BMessage settings = FixedColours(50, 5);
  Fringe f(&settings, 0);
  f.StartSaver(&stage.view(), false);
  std::vector<rgb_color> expected(7, kZero);
  int32 count = 5;
  make_color_ramp(0, 1.0, 1.0, 240, 1.0, 1.0, expected.data(), &count, true);
  rgb_color green;
  hsv_to_rgb(80, 1.0, 1.0, &green);
  EXPECT_EQ(expected[1], green);  // 0, 80, 160, 160, 80

  testing::internal::CaptureStdout();
  for (int32 frame = 0; frame < 2; ++frame) {
    f.Draw(&stage.view(), frame);
    const rgb_color* map = FringeProbe::colorMap(f);
    EXPECT_EQ(std::vector<rgb_color>(map, map + 7), expected);
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(FringeProbe::foreground(f), kRed);
  EXPECT_EQ(FringeProbe::background(f), kBlue);
}

// Random end colours: six draws reduced to their low eight bits, then the
// three of the picture.
TEST(FringePicture, RandomEndColoursComeFirst) {
  Stage stage(4, 3);
  BMessage settings;
  settings.AddInt32("ncolors", 9);
  Fringe f(&settings, 0);
  f.StartSaver(&stage.view(), false);

  srandom(17);
  rgb_color ends[2];
  for (rgb_color& e : ends) {
    e.red = random() & 0xFF;
    e.green = random() & 0xFF;
    e.blue = random() & 0xFF;
    e.alpha = 255;
  }
  const Centre c = draw_centre(50, 3);
  const long next = random();
  int32 ha, hb;
  double sa, va, sb, vb;
  rgb_to_hsv(ends[0], &ha, &sa, &va);
  rgb_to_hsv(ends[1], &hb, &sb, &vb);
  std::vector<rgb_color> expected(11, kZero);
  int32 count = 9;
  make_color_ramp(ha, sa, va, hb, sb, vb, expected.data(), &count, true);

  srandom(17);
  TraceCapture trace;
  testing::internal::CaptureStdout();
  f.Draw(&stage.view(), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(random(), next);
  const rgb_color* map = FringeProbe::colorMap(f);
  EXPECT_EQ(std::vector<rgb_color>(map, map + 11), expected);
  const auto lines = trace.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], addline(0, 0, map[ring(c, 0, 0, 9)]));
}

// With offset 1 the scale is always 1, and an offset of 0 is used as 1: the
// colour index is the squared distance itself. The scale is still drawn.
TEST(FringePicture, OffsetsZeroAndOneUseTheSquaredDistance) {
  for (int32 offset : {0, 1}) {
    SCOPED_TRACE(offset);
    Stage stage(9, 7);
    BMessage settings = FixedColours(offset, 65536);
    Fringe f(&settings, 0);
    f.StartSaver(&stage.view(), false);
    srandom(5);
    random();
    const long xo = random() % 8 - 4;
    const long yo = random() % 8 - 4;
    const long next = random();

    srandom(5);
    TraceCapture trace;
    testing::internal::CaptureStdout();
    f.Draw(&stage.view(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(random(), next);
    const rgb_color* map = FringeProbe::colorMap(f);
    std::vector<std::string> addlines;
    for (const auto& l : trace.Lines())
      if (l.rfind("addline", 0) == 0) addlines.push_back(l);
    ASSERT_EQ(addlines.size(), 8u * 6u);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(addlines[y * 8 + x],
                  addline(x, y, map[(x + xo) * (x + xo) + (y + yo) * (y + yo)]));
  }
}

// Raised to 2, the ramp holds the first colour and the point halfway; the
// rings alternate between them.
TEST(FringePicture, TwoColoursAlternate) {
  for (int32 stored : {0, 1}) {
    SCOPED_TRACE(stored);
    Stage stage(5, 5);
    BMessage settings = FixedColours(1, stored);
    Fringe f(&settings, 0);
    f.StartSaver(&stage.view(), false);
    testing::internal::CaptureStdout();
    f.Draw(&stage.view(), 1);
    testing::internal::GetCapturedStdout();
    const rgb_color* map = FringeProbe::colorMap(f);
    EXPECT_EQ(map[0], kRed);
    EXPECT_EQ(map[1], (rgb_color{0, 255, 0, 255}));  // hue 120, halfway to blue
    EXPECT_EQ(map[2], kZero);
    EXPECT_EQ(map[3], kZero);
    // 4 x 4 lines paint their own pixels, and their lower ends reach the
    // last row and column but for two corners.
    int64 painted = stage.CountPixels(kRed) + stage.CountPixels(rgb_color{0, 255, 0, 255});
    EXPECT_EQ(painted, 4 * 4 + 4 + 3);
  }
}

// Outside the preview, input stops the picture after the row in progress;
// in a preview the picture always reaches its last row.
TEST(FringePicture, UserInputStopsThePictureOutsideThePreview) {
  struct Case {
    bool preview;
    int inputRead;  // idle_time read just before which the input arrives; 0 none
    int rows;
  };
  // An 8 x 6 view has rows 0..4. Read 1 is the picture's idle mark, read
  // n + 2 follows row n.
  const Case cases[] = {{false, 0, 5}, {false, 1, 5}, {false, 2, 1}, {false, 4, 3},
                        {false, 6, 5}, {true, 2, 5},  {true, 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "preview " << c.preview << " input on read "
                                    << c.inputRead);
    InputOnRead clock(c.inputRead);
    Stage stage(8, 6);
    umbra::set_clock(&clock);
    BMessage settings;
    Fringe f(&settings, 0);
    f.StartSaver(&stage.view(), c.preview);
    TraceCapture trace;
    testing::internal::CaptureStdout();
    f.Draw(&stage.view(), 1);
    testing::internal::GetCapturedStdout();
    const auto lines = trace.Lines();
    EXPECT_EQ(count_lines(lines, "endlines"), c.rows);
    EXPECT_EQ(count_lines(lines, "sync"), c.rows);
    umbra::set_clock(&stage.clock());
  }
}

// Frame 0 adds the time its picture took to the tick, once per run; the
// additions add up over the runs of one object.
TEST(FringePicture, FrameZeroLengthensTheTick) {
  SlowClock clock(1234);
  Stage stage(6, 4);
  umbra::set_clock(&clock);
  BMessage settings;
  Fringe f(&settings, 0);
  testing::internal::CaptureStdout();
  f.StartSaver(&stage.view(), false);
  f.Draw(&stage.view(), 0);
  EXPECT_EQ(f.TickSize(), 5001234);
  f.Draw(&stage.view(), 1);
  f.Draw(&stage.view(), 7);
  EXPECT_EQ(f.TickSize(), 5001234);
  f.StopSaver();
  f.StartSaver(&stage.view(), true);
  f.Draw(&stage.view(), 0);
  EXPECT_EQ(f.TickSize(), 5002468);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "frame 0, TickSize() = 5000000\n"
            "frame 1, TickSize() = 5001234\n"
            "frame 7, TickSize() = 5001234\n"
            "frame 0, TickSize() = 5001234\n");
  umbra::set_clock(&stage.clock());
}

// The frame line comes before the picture's calls on the same stream, and
// frame 0's tick (unchanged on the virtual clock) is set after them.
TEST(FringePicture, FrameLineLeadsTheTraceOnStandardOutput) {
  Stage stage(3, 2);
  BMessage settings;
  settings.AddInt32("delay", -1);
  Fringe f(&settings, 0);
  f.StartSaver(&stage.view(), false);
  testing::internal::CaptureStdout();
  umbra::trace::set_output(stdout);
  f.Draw(&stage.view(), 0);
  umbra::trace::set_output(nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string head = "frame 0, TickSize() = 4294967295000000\nbeginlines 2\naddline 0 0 1 1 ";
  EXPECT_EQ(out.substr(0, head.size()), head);
  const std::string tail = "endlines\nsync\ntick 4294967295000000\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// A view less than a pixel wide or high has nothing to paint: no calls, and
// no draws beyond the end colours.
TEST(FringePicture, ViewsWithoutWidthOrHeightDrawNothing) {
  for (const auto& size : {std::pair{1, 1}, std::pair{1, 5}, std::pair{5, 1}}) {
    SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
    Stage stage(size.first, size.second);
    BMessage settings;
    Fringe f(&settings, 0);
    f.StartSaver(&stage.view(), false);
    srandom(4);
    for (int i = 0; i < 6; ++i) random();
    const long next = random();
    srandom(4);
    TraceCapture trace;
    testing::internal::CaptureStdout();
    f.Draw(&stage.view(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 2, TickSize() = 5000000\n");
    EXPECT_TRUE(trace.Lines().empty());
    EXPECT_EQ(random(), next);
  }
}

}  // namespace
