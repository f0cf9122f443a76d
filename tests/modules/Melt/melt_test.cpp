// Melt: settings, the direction tables, the block moves of a frame checked
// against an independent replay of its random draws, the preview capture,
// the stop on user input, and views too small to move a block in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Message.h"
#include "MeltProbe.h"
#include "OS.h"
#include "Screen.h"
#include "Stage.h"
#include "StringView.h"
#include "TextView.h"
#include "run/VirtualClock.h"
#include "View.h"
#include "private/HostHooks.h"

// Drives Melt on a Stage and compares the traced drawing calls with results worked out separately.
// A frame test calls StartSaver, seeds random(), captures the trace around Draw and turns the
// copybits lines into Copy records. The expected records come from replay, which makes the same
// draws in the same order and picks directions from the Counts constants instead of Melt's tables.
// Seeding has to follow StartSaver, because a random mode uses up a draw there. Other tests swap
// the clock to inject user input or install a screen picture for the preview capture.
extern "C" BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image);

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;

constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kRed{255, 0, 0, 255};

// How many of each direction code a table holds: left, right, up, down.
struct Counts {
  int left, right, up, down;
  // Compares member by member, which EXPECT_EQ needs.
  bool operator==(const Counts&) const = default;
};

// Each set adds up to 16, the size of a table. A straight bias takes two entries from the opposite
// direction, as in 6 up against 2 down; a diagonal one takes one entry on both axes, as in 5 left
// against 3 right and 5 up against 3 down.
constexpr Counts kNo{4, 4, 4, 4};
constexpr Counts kUp{4, 4, 6, 2};
constexpr Counts kDown{4, 4, 2, 6};
constexpr Counts kLeft{6, 2, 4, 4};
constexpr Counts kRight{2, 6, 4, 4};
constexpr Counts kUpLeft{5, 3, 5, 3};
constexpr Counts kDownLeft{5, 3, 3, 5};
constexpr Counts kUpRight{3, 5, 5, 3};
constexpr Counts kDownRight{3, 5, 3, 5};

// Reads exactly 16 entries, so the table must have at least that many. An unknown code is reported
// and left out of the counts, which then add up to less than 16.
Counts count_table(const int32* table) {
  Counts c{0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    switch (table[i]) {
      case 101: ++c.left; break;
      case 102: ++c.right; break;
      case 103: ++c.up; break;
      case 104: ++c.down; break;
      default: ADD_FAILURE() << "code " << table[i] << " at " << i;
    }
  }
  return c;
}

// The code at index k of a table with these counts, codes in ascending order.
int32 code_at(const Counts& c, int k) {
  // Walks the running totals, for k from 0 to 15. With kUp, indexes 0 to 3 are left, 4 to 7 right,
  // 8 to 13 up, and 14 and 15 down.
  if (k < c.left) return 101;
  if (k < c.left + c.right) return 102;
  if (k < c.left + c.right + c.up) return 103;
  return 104;
}

// Mode 4 has no case of its own: it shares the default with unknown modes such as 11 and -7. Modes
// 9 and 10 must not come here, since their table depends on the block; replay sends them to
// counts_towards_centre.
Counts counts_for_mode(int32 mode) {
  switch (mode) {
    case 0: return kNo;
    case 1: return kUp;
    case 2: return kLeft;
    case 3: return kRight;
    case 5: return kUpLeft;
    case 6: return kDownLeft;
    case 7: return kUpRight;
    case 8: return kDownRight;
    default: return kDown;
  }
}

// Mode 9 pulls towards the centre and any other mode pushes away from it. Since y grows downwards,
// a block at (70, 60) with the centre at (50, 40) is right and below, so mode 9 gives kUpLeft. The
// comparisons are strict, so a block level with the centre on either axis falls through to the
// last return, together with the quadrant above and to the right.
Counts counts_towards_centre(int32 mode, int32 x, int32 y, int32 cx, int32 cy) {
  if (mode == 9) {
    if (x > cx && y > cy) return kUpLeft;
    if (x < cx && y > cy) return kUpRight;
    if (x < cx && y < cy) return kDownRight;
    return kDownLeft;
  }
  if (x > cx && y > cy) return kDownRight;
  if (x < cx && y > cy) return kDownLeft;
  if (x < cx && y < cy) return kUpLeft;
  return kUpRight;
}

// Source edges first, then destination edges, in the order of the copybits trace line. Exact float
// comparison works because the coordinates are small whole numbers.
struct Copy {
  float sl, st, sr, sb, dl, dt, dr, db;
  bool operator==(const Copy&) const = default;
};

// Lets a failed comparison print readable rectangles.
std::ostream& operator<<(std::ostream& os, const Copy& c) {
  return os << "(" << c.sl << " " << c.st << " " << c.sr << " " << c.sb << ") -> (" << c.dl << " "
            << c.dt << " " << c.dr << " " << c.db << ")";
}

// Searching backwards from position 0 can match only at the start, so the rest of the line is not
// scanned.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::vector<Copy> copies_in(const std::vector<std::string>& lines) {
  std::vector<Copy> out;
  for (const std::string& line : lines) {
    if (!starts_with(line, "copybits ")) continue;
    Copy c{};
    // A line that parses in part fails here but is still added, with zeros for the missing
    // numbers. EXPECT is needed because an ASSERT cannot return from a function that yields a
    // value.
    EXPECT_EQ(std::sscanf(line.c_str(), "copybits %f %f %f %f %f %f %f %f", &c.sl, &c.st, &c.sr,
                          &c.sb, &c.dl, &c.dt, &c.dr, &c.db),
              8)
        << line;
    out.push_back(c);
  }
  return out;
}

int64 count_lines(const std::vector<std::string>& lines, const char* prefix) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& l) { return starts_with(l, prefix); });
}

// The block moves of one uninterrupted frame, replayed from the seed.
std::vector<Copy> replay(int32 mode, int32 vw, int32 vh, unsigned seed) {
  // Resets the generator for the whole process, so a caller that needs its own sequence must seed
  // again afterwards.
  srandom(seed);
  std::vector<Copy> out;
  for (int step = 0; step < 100; ++step) {
    // Needs vw of at least 2 and vh of at least 1, or a remainder by zero follows. The later draws
    // depend on the earlier ones so that the block stays inside: with vw 96, left is 0 to 94, and
    // for left 90 the width is 0 to 5, so the right edge is at most 95.
    const int32 left = static_cast<int32>(random() % (vw - 1));
    const int32 top = static_cast<int32>(random() % vh);
    const int32 w = static_cast<int32>(random() % (vw - left));
    const int32 h = static_cast<int32>(random() % (vh - top));
    // The centre modes judge the middle of the block, with integer halves: left 10 and width 5
    // give x 12, and a measure of 61 has its centre at 30.
    const Counts table = (mode == 9 || mode == 10)
                             ? counts_towards_centre(mode, left + w / 2, top + h / 2, vw / 2, vh / 2)
                             : counts_for_mode(mode);
    int32 dl = left, dt = top;
    // The fifth and last draw of the step, masked to an index from 0 to 15. Each step uses exactly
    // five draws, so one more or one fewer in Draw would shift all the steps after it.
    switch (code_at(table, static_cast<int>(random() & 15))) {
      case 101: --dl; break;
      case 102: ++dl; break;
      case 103: --dt; break;
      case 104: ++dt; break;
    }
    // The destination has the same size as the source and lies one pixel away on one axis, so it
    // may reach one pixel past the source range.
    out.push_back(Copy{float(left), float(top), float(left + w), float(top + h), float(dl),
                       float(dt), float(dl + w), float(dt + h)});
  }
  return out;
}

// Sets just the mode; the other settings are left to their defaults.
BMessage with_mode(int32 mode) {
  BMessage m;
  m.AddInt32("mode", mode);
  return m;
}

TEST(MeltSettings, EmptyRecordGivesDefaultsAndSavesThem) {
  BMessage empty;
  Melt melt(&empty, 0);
  EXPECT_EQ(MeltProbe::delay(melt), 10000u);
  EXPECT_EQ(MeltProbe::mode(melt), -1);
  EXPECT_EQ(melt.TickSize(), 10000);

  BMessage out;
  EXPECT_EQ(melt.SaveState(&out), B_OK);
  const char* names[] = {"eraseMode", "eraseSpeed", "delay", "mode"};
  const int32 values[] = {-1, 400, 10000, -1};
  // Stops the test here on a wrong count, because the loop looks up four fields by index. The
  // index also ties each name to its place in the record.
  ASSERT_EQ(out.CountNames(B_ANY_TYPE), 4);
  for (int32 i = 0; i < 4; ++i) {
    const char* name = nullptr;
    type_code type = 0;
    ASSERT_EQ(out.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
    EXPECT_STREQ(name, names[i]);
    EXPECT_EQ(type, static_cast<type_code>(B_INT32_TYPE));
    int32 v = 0;
    out.FindInt32(name, &v);
    EXPECT_EQ(v, values[i]) << name;
  }
  // Saving again replaces, one value per key.
  melt.SaveState(&out);
  EXPECT_EQ(out.CountNames(B_ANY_TYPE), 4);
}

TEST(MeltSettings, DelayIsUnsignedMicroseconds) {
  BMessage m;
  m.AddInt32("delay", -1);
  m.AddInt32("mode", 3);
  Melt melt(&m, 0);
  // The stored -1 is read as unsigned, which makes 4294967295 microseconds and not a negative
  // tick. Saving yields the same 32 bits, so -1 comes back below.
  EXPECT_EQ(melt.TickSize(), 4294967295LL);
  BMessage out;
  melt.SaveState(&out);
  int32 delay = 0, mode = 0;
  out.FindInt32("delay", &delay);
  out.FindInt32("mode", &mode);
  EXPECT_EQ(delay, -1);
  EXPECT_EQ(mode, 3);
}

TEST(MeltSettings, RandomModeIsDrawnForEachRunAndNeverSaved) {
  BMessage empty;
  Melt melt(&empty, 0);
  Stage stage(40, 30);
  for (unsigned seed : {1u, 2u, 3u, 99u}) {
    srandom(seed);
    // Takes the first draw itself and then seeds again, so that StartSaver meets the same number.
    // The remainder by 11 covers modes 0 to 10.
    const int32 expected = static_cast<int32>(random() % 11);
    srandom(seed);
    melt.StartSaver(&stage.view(), false);
    EXPECT_EQ(MeltProbe::activeMode(melt), expected) << seed;
  }
  BMessage out;
  melt.SaveState(&out);
  int32 mode = 0;
  out.FindInt32("mode", &mode);
  // The drawn mode lives in activeMode alone. If it were saved, the next start would keep that
  // mode instead of drawing a new one.
  EXPECT_EQ(mode, -1);
}

TEST(MeltSettings, StartSaverMeasuresTheViewAndKeepsThePreviewFlag) {
  BMessage m = with_mode(2);
  Melt melt(&m, 0);
  Stage stage(640, 480);
  EXPECT_EQ(melt.StartSaver(&stage.view(), true), B_OK);
  // The measure is the right edge minus the left, one less than the number of pixels: 640 columns
  // run from 0 to 639.
  EXPECT_EQ(MeltProbe::viewWidth(melt), 639);
  EXPECT_EQ(MeltProbe::viewHeight(melt), 479);
  EXPECT_TRUE(MeltProbe::preview(melt));
  EXPECT_EQ(MeltProbe::activeMode(melt), 2);
  melt.StartSaver(&stage.view(), false);
  EXPECT_FALSE(MeltProbe::preview(melt));
}

TEST(MeltSettings, FactoryAndPanel) {
  BMessage m = with_mode(5);
  BScreenSaver* saver = instantiate_screen_saver(&m, 7);
  Melt* melt = dynamic_cast<Melt*>(saver);
  ASSERT_NE(melt, nullptr);
  EXPECT_EQ(MeltProbe::mode(*melt), 5);

  BMessage info;
  melt->SupplyInfo(&info);
  bool randomizable = false;
  EXPECT_EQ(info.FindBool("randomizable", &randomizable), B_OK);
  EXPECT_TRUE(randomizable);

  BView panel(BRect(0, 0, 300, 200), "panel", 0, 0);
  melt->StartConfig(&panel);
  // The children are examined after StopConfig, so closing the panel must leave them in place.
  melt->StopConfig();
  ASSERT_EQ(panel.CountChildren(), 2);
  auto* title = dynamic_cast<BStringView*>(panel.ChildAt(0));
  auto* credits = dynamic_cast<BTextView*>(panel.ChildAt(1));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(credits, nullptr);
  EXPECT_STREQ(title->Text(), "Melt \xE2\x80\x93 an Umbra hack");
  EXPECT_GT(credits->TextLength(), 0);
  EXPECT_FALSE(credits->IsEditable());
  delete saver;
}

TEST(MeltTables, EachTableHoldsItsCountsInCodeOrder) {
  struct Case {
    const char* name;
    const int32* table;
    Counts counts;
  } cases[] = {
      {"no_bias", MeltProbe::no_bias(), kNo},
      {"up_bias", MeltProbe::up_bias(), kUp},
      {"down_bias", MeltProbe::down_bias(), kDown},
      {"left_bias", MeltProbe::left_bias(), kLeft},
      {"right_bias", MeltProbe::right_bias(), kRight},
      {"upleft_bias", MeltProbe::upleft_bias(), kUpLeft},
      {"downleft_bias", MeltProbe::downleft_bias(), kDownLeft},
      {"upright_bias", MeltProbe::upright_bias(), kUpRight},
      {"downright_bias", MeltProbe::downright_bias(), kDownRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count_table(c.table), c.counts);
    // The position matters as well as the count, because a random index picks the entry: the same
    // codes in another order would turn the same seed into other moves.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(c.table[k], code_at(c.counts, k)) << k;
  }
}

TEST(MeltTables, ModesPickTheirTables) {
  // Pointers are compared, so a different table with equal contents would fail. Modes 9 and 10 get
  // no_bias here because their real choice needs a block position and comes from
  // TableTowardsCentre. The value -1 is treated like any unknown mode, since StartSaver is what
  // turns it into a random one.
  struct Case {
    int32 mode;
    const int32* table;
  } cases[] = {
      {0, MeltProbe::no_bias()},         {1, MeltProbe::up_bias()},
      {2, MeltProbe::left_bias()},       {3, MeltProbe::right_bias()},
      {4, MeltProbe::down_bias()},       {5, MeltProbe::upleft_bias()},
      {6, MeltProbe::downleft_bias()},   {7, MeltProbe::upright_bias()},
      {8, MeltProbe::downright_bias()},  {9, MeltProbe::no_bias()},
      {10, MeltProbe::no_bias()},        {11, MeltProbe::down_bias()},
      {-7, MeltProbe::down_bias()},      {-1, MeltProbe::down_bias()},
      {1000000, MeltProbe::down_bias()},
  };
  for (const Case& c : cases) EXPECT_EQ(MeltProbe::TableForMode(c.mode), c.table) << c.mode;
}

// In a 100 x 80 measure the centre is (50, 40).
TEST(MeltTables, CentreModesChooseByQuadrantAndTiesGoLast) {
  // The column in is what mode 9 must choose and out is what mode 10 must choose. At (50, 60) the
  // block is below the centre but not beside it, so neither x test holds and the last case
  // applies.
  struct Case {
    int32 x, y;
    const int32* in;
    const int32* out;
  } cases[] = {
      {70, 60, MeltProbe::upleft_bias(), MeltProbe::downright_bias()},   // right, below
      {20, 60, MeltProbe::upright_bias(), MeltProbe::downleft_bias()},   // left, below
      {20, 10, MeltProbe::downright_bias(), MeltProbe::upleft_bias()},   // left, above
      {70, 10, MeltProbe::downleft_bias(), MeltProbe::upright_bias()},   // right, above
      {50, 60, MeltProbe::downleft_bias(), MeltProbe::upright_bias()},   // on the centre column
      {70, 40, MeltProbe::downleft_bias(), MeltProbe::upright_bias()},   // on the centre row
      {50, 40, MeltProbe::downleft_bias(), MeltProbe::upright_bias()},   // the centre itself
      {51, 41, MeltProbe::upleft_bias(), MeltProbe::downright_bias()},   // just past it
      {49, 39, MeltProbe::downright_bias(), MeltProbe::upleft_bias()},   // just before it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeltProbe::TableTowardsCentre(9, c.x, c.y, 50, 40), c.in) << c.x << "," << c.y;
    EXPECT_EQ(MeltProbe::TableTowardsCentre(10, c.x, c.y, 50, 40), c.out) << c.x << "," << c.y;
  }
}

// Every mode, its draws in order, against the replay. The view's odd
// sizes make the integer halves of modes 9 and 10 matter.
TEST(MeltFrame, BlockMovesFollowTheDrawsOfEveryMode) {
  for (int32 mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -7}) {
    SCOPED_TRACE(mode);
    BMessage m = with_mode(mode);
    Melt melt(&m, 0);
    Stage stage(97, 62);
    melt.StartSaver(&stage.view(), false);
    ASSERT_EQ(MeltProbe::viewWidth(melt), 96);
    ASSERT_EQ(MeltProbe::viewHeight(melt), 61);
    for (int32 frame = 0; frame < 3; ++frame) {
      // Gives each mode and frame its own seed, for example 1052 for mode 5 in frame 2 and 930 for
      // mode -7 in frame 0.
      const unsigned seed = 1000u + static_cast<unsigned>(mode * 10 + frame);
      srandom(seed);
      TraceCapture trace;
      melt.Draw(&stage.view(), frame);
      const std::vector<std::string> lines = trace.Lines();
      // One hundred block moves and the closing sync, with no other drawing call in between.
      ASSERT_EQ(lines.size(), 101u);
      EXPECT_EQ(lines.back(), "sync");
      EXPECT_EQ(copies_in(lines), replay(mode, 96, 61, seed));
    }
  }
}

TEST(MeltFrame, CentreModesDrawnAtRandomBehaveTheSame) {
  for (int32 wanted : {9, 10}) {
    unsigned seed = 1;
    // Looks for a seed whose first draw yields the wanted mode. Seeding with it again before
    // StartSaver repeats that draw.
    for (;; ++seed) {
      srandom(seed);
      if (random() % 11 == wanted) break;
    }
    BMessage empty;
    Melt melt(&empty, 0);
    Stage stage(80, 51);
    srandom(seed);
    melt.StartSaver(&stage.view(), false);
    ASSERT_EQ(MeltProbe::activeMode(melt), wanted);
    // StartSaver has already used a draw, so a fresh seed is needed for the frame to line up with
    // the replay.
    srandom(77);
    TraceCapture trace;
    melt.Draw(&stage.view(), 0);
    EXPECT_EQ(copies_in(trace.Lines()), replay(wanted, 79, 50, 77)) << wanted;
  }
}

TEST(MeltFrame, DownModesShareOneTableAndOneSequence) {
  std::vector<std::vector<Copy>> runs;
  for (int32 mode : {4, 11, -7}) {
    BMessage m = with_mode(mode);
    Melt melt(&m, 0);
    Stage stage(120, 90);
    melt.StartSaver(&stage.view(), false);
    srandom(31);
    TraceCapture trace;
    melt.Draw(&stage.view(), 0);
    // Read straight after this object's own Draw, because the pointer is shared and a later Draw
    // by another object may change it.
    EXPECT_EQ(MeltProbe::bias(), MeltProbe::down_bias()) << mode;
    runs.push_back(copies_in(trace.Lines()));
    BMessage out;
    melt.SaveState(&out);
    int32 saved = 0;
    out.FindInt32("mode", &saved);
    // Modes 11 and -7 act like 4 but are saved as they were stored, not rewritten as 4.
    EXPECT_EQ(saved, mode);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], runs[2]);
}

// White over black: whichever colour the mode favours spreads across the
// middle line.
TEST(MeltFrame, DownModesDripAndUpModeRises) {
  struct Case {
    int32 mode;
    bool down;
  } cases[] = {{4, true}, {11, true}, {-7, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    BMessage m = with_mode(c.mode);
    Melt melt(&m, 0);
    Stage stage(160, 120);
    // Rectangle edges are inclusive, so this covers rows 0 to 59 and leaves rows 60 to 119 black.
    stage.canvas().FillRect(BRect(0, 0, 159, 59), umbra::pack_opaque(kWhite));
    melt.StartSaver(&stage.view(), false);
    srandom(5);
    for (int32 frame = 0; frame < 40; ++frame) melt.Draw(&stage.view(), frame);
    int64 whiteBelow = 0, blackAbove = 0;
    for (int32 y = 0; y < 120; ++y)
      for (int32 x = 0; x < 160; ++x) {
        const rgb_color p = stage.pixel(x, y);
        // Counts what has crossed the border: a block copied downwards carries white below row 60,
        // and one copied upwards carries black above it.
        if (y >= 60 && p == kWhite) ++whiteBelow;
        if (y < 60 && p == kBlack) ++blackAbove;
      }
    // The tables favour one direction by 6 to 2, so about three times as many moves go that way;
    // asking for twice the pixels leaves room for chance.
    if (c.down) {
      EXPECT_GT(whiteBelow, 2 * blackAbove);
    } else {
      EXPECT_GT(blackAbove, 2 * whiteBelow);
    }
  }
}

// The shared table is set by each Draw before it is read, whichever
// object set it last.
TEST(MeltFrame, EachDrawSetsTheSharedTable) {
  BMessage up = with_mode(1), left = with_mode(2);
  Melt a(&up, 0), b(&left, 0);
  Stage stage(30, 20);
  a.StartSaver(&stage.view(), false);
  b.StartSaver(&stage.view(), false);
  // Leaves up_bias in the shared pointer, so the next frame matches its replay only if b sets its
  // own table first. The seed comes after this call because the frame uses up draws.
  a.Draw(&stage.view(), 0);
  EXPECT_EQ(MeltProbe::bias(), MeltProbe::up_bias());
  srandom(3);
  TraceCapture trace;
  b.Draw(&stage.view(), 0);
  EXPECT_EQ(MeltProbe::bias(), MeltProbe::left_bias());
  EXPECT_EQ(copies_in(trace.Lines()), replay(2, 29, 19, 3));
}

TEST(MeltFrame, ABigViewKeepsEveryBlockInside) {
  BMessage m = with_mode(0);
  Melt melt(&m, 0);
  Stage stage(640, 480);
  melt.StartSaver(&stage.view(), false);
  srandom(12);
  TraceCapture trace;
  for (int32 frame = 0; frame < 30; ++frame) melt.Draw(&stage.view(), frame);
  const std::vector<std::string> lines = trace.Lines();
  EXPECT_EQ(count_lines(lines, "sync"), 30);
  const std::vector<Copy> copies = copies_in(lines);
  ASSERT_EQ(copies.size(), 3000u);
  float maxLeft = 0, maxTop = 0;
  for (const Copy& c : copies) {
    ASSERT_GE(c.sl, 0) << c;
    // The measure is 639 by 479, so left is a remainder by 638 and reaches at most 637, while top
    // is a remainder by 479 and reaches 478. The right edge can go one further than left, to 638.
    ASSERT_LE(c.sl, 637) << c;
    ASSERT_GE(c.st, 0) << c;
    ASSERT_LE(c.st, 478) << c;
    ASSERT_GE(c.sr, c.sl) << c;
    ASSERT_LE(c.sr, 638) << c;
    ASSERT_GE(c.sb, c.st) << c;
    ASSERT_LE(c.sb, 478) << c;
    const float dx = c.dl - c.sl, dy = c.dt - c.st;
    // The distances on both axes add up to 1, which rules out a diagonal step as well as a block
    // that stays put.
    ASSERT_EQ(std::abs(dx) + std::abs(dy), 1) << c;
    ASSERT_EQ(c.dr - c.dl, c.sr - c.sl) << c;
    ASSERT_EQ(c.db - c.dt, c.sb - c.st) << c;
    maxLeft = std::max(maxLeft, c.sl);
    maxTop = std::max(maxTop, c.st);
  }
  // Guards against the bounds above passing merely because the blocks huddle in one corner.
  EXPECT_GT(maxLeft, 600);
  EXPECT_GT(maxTop, 440);
}

// A clock on which the user touches the mouse at the n-th idle_time call.
class InputAtCall : public umbra::VirtualClock {
 public:
  explicit InputAtCall(int64 n) : fInputAt(n) {}
  bigtime_t IdleTime() override {
    // On the chosen call the input is recorded one tick ahead and the clock moved to it before the
    // base class works out the idle time, so that call already reports the new input. A number
    // above the calls made, such as 500, never triggers.
    if (++fCalls == fInputAt) {
      AddInput(Now() + 1);
      AdvanceTo(Now() + 1);
    }
    return VirtualClock::IdleTime();
  }
  int64 calls() const { return fCalls; }

 private:
  int64 fInputAt;
  int64 fCalls = 0;
};

// The first call is the frame's mark; each later one precedes a block move.
TEST(MeltFrame, InputStopsTheFrameBeforeItsNextMoveAndSyncStillEnds) {
  struct Case {
    int64 inputAtCall;
    // Call 1 is the mark and call 2 comes before the first move, so input at call n leaves n - 2
    // moves: call 40 gives 38. A full frame makes 101 calls, so input set for call 102 comes too
    // late and all 100 moves are made.
    size_t moves;
  } cases[] = {{2, 0}, {3, 1}, {40, 38}, {101, 99}, {102, 100}, {500, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputAtCall);
    BMessage m = with_mode(4);
    Melt melt(&m, 0);
    Stage stage(50, 40);
    InputAtCall clock(c.inputAtCall);
    umbra::set_clock(&clock);
    melt.StartSaver(&stage.view(), false);
    srandom(8);
    TraceCapture trace;
    melt.Draw(&stage.view(), 0);
    const std::vector<std::string> lines = trace.Lines();
    // Puts the stage's clock back before the assertions, which may leave the loop body early. The
    // local clock is destroyed before the stage, and the global pointer must not outlive it.
    umbra::set_clock(&stage.clock());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "sync");
    std::vector<Copy> expected = replay(4, 49, 39, 8);
    // The interrupted frame must be an exact prefix of the full one, so the replay is cut down to
    // the moves that were made.
    expected.resize(c.moves);
    EXPECT_EQ(copies_in(lines), expected);
    // The call that reports the input must be the last one: the frame stops asking as soon as it
    // sees it.
    EXPECT_EQ(clock.calls(), std::min<int64>(c.inputAtCall, 101));
  }
}

// Input that came before the frame began is not new input.
TEST(MeltFrame, InputBeforeTheFrameDoesNotStopIt) {
  BMessage m = with_mode(0);
  Melt melt(&m, 0);
  Stage stage(50, 40);
  stage.clock().AddInput(0);
  stage.clock().AdvanceTo(0);
  // The idle time is already zero when the frame begins, so a low idle time alone must not end it;
  // what counts is input after the frame's mark.
  ASSERT_EQ(idle_time(), 0);
  melt.StartSaver(&stage.view(), false);
  TraceCapture trace;
  melt.Draw(&stage.view(), 0);
  EXPECT_EQ(count_lines(trace.Lines(), "copybits"), 100);
}

// Views at most two pixels wide or one high have no block to move: the
// frame draws nothing, uses no random numbers, and still syncs.
TEST(MeltFrame, TinyViewsMoveNothingAndStillSync) {
  struct Case {
    int32 width, height;
    int64 moves;
  } cases[] = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {3, 1, 0}, {1, 5, 0}, {3, 2, 100}};
  // The limits follow from the measures being one less than the pixels. A width of 2 measures 1
  // and leaves a remainder by zero for left, and a height of 1 measures 0 and does the same for
  // top. A view of 3 by 2 measures 2 by 1, the smallest that works.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    BMessage m = with_mode(0);
    Melt melt(&m, 0);
    Stage stage(c.width, c.height);
    stage.canvas().FillRect(BRect(0, 0, 0, 0), umbra::pack_opaque(kRed));
    melt.StartSaver(&stage.view(), false);
    srandom(21);
    TraceCapture trace;
    melt.Draw(&stage.view(), 0);
    melt.Draw(&stage.view(), 1);
    // Takes the number that follows both frames. If it equals the first number after the same
    // seed, the frames drew none.
    const long next = random();
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(count_lines(lines, "copybits"), 2 * c.moves);
    EXPECT_EQ(count_lines(lines, "sync"), 2);
    EXPECT_EQ(lines.back(), "sync");
    if (c.moves == 0) {
      srandom(21);
      EXPECT_EQ(next, random());
      EXPECT_EQ(stage.pixel(0, 0), kRed);
      EXPECT_EQ(stage.CountPixels(kRed), 1);
    } else {
      EXPECT_EQ(copies_in(lines).front(), replay(0, 2, 1, 21).front());
      // With measures 2 and 1, left, top and height are remainders by 1 and so 0, while the width
      // is a remainder by 2, which gives a right edge of 0 or 1.
      for (const Copy& copy : copies_in(lines)) {
        EXPECT_EQ(copy.sl, 0);
        EXPECT_EQ(copy.st, 0);
        EXPECT_EQ(copy.sb, 0);
        EXPECT_LE(copy.sr, 1);
      }
    }
  }
}

// Frame 0 of a preview shows the whole screen shrunk into the view first.
struct MeltPreview : ::testing::Test {
  umbra::Canvas screen{64, 48};
  void SetUp() override {
    screen.Fill(umbra::pack_opaque(kRed));
    // Hands over a pointer to the fixture's own canvas, so TearDown has to clear it before the
    // canvas is destroyed.
    umbra::set_screen_picture(&screen);
  }
  void TearDown() override { umbra::set_screen_picture(nullptr); }
};

TEST_F(MeltPreview, CapturesOnFrameZeroOfAPreviewOnly) {
  BMessage m = with_mode(0);
  Melt melt(&m, 0);
  Stage stage(32, 24);
  melt.StartSaver(&stage.view(), true);
  {
    TraceCapture trace;
    melt.Draw(&stage.view(), 0);
    const std::vector<std::string> lines = trace.Lines();
    // The bitmap, a sync right after it, 100 block moves and the closing sync make 103.
    ASSERT_EQ(lines.size(), 103u);
    EXPECT_EQ(lines[0], "drawbitmap 0 0 63 47 0 0 31 23");
    EXPECT_EQ(lines[1], "sync");
    EXPECT_EQ(count_lines(lines, "copybits"), 100);
    EXPECT_EQ(lines.back(), "sync");
    // The block moves that follow the capture copy red onto red, so the view still counts as fully
    // red.
    EXPECT_EQ(stage.CountPixels(kRed), 32 * 24);
  }
  // Painting the view black means that any red found after the next frames could only come from
  // another capture.
  stage.canvas().Fill(umbra::pack_opaque(kBlack));
  for (int32 frame = 1; frame < 4; ++frame) {
    TraceCapture trace;
    melt.Draw(&stage.view(), frame);
    EXPECT_EQ(count_lines(trace.Lines(), "drawbitmap"), 0) << frame;
  }
  EXPECT_EQ(stage.CountPixels(kRed), 0);

  // A new preview run captures again on its frame 0.
  melt.StartSaver(&stage.view(), true);
  TraceCapture again;
  melt.Draw(&stage.view(), 0);
  EXPECT_EQ(count_lines(again.Lines(), "drawbitmap"), 1);
}

TEST_F(MeltPreview, FullScreenRunsNeverCapture) {
  BMessage m = with_mode(0);
  Melt melt(&m, 0);
  Stage stage(32, 24);
  melt.StartSaver(&stage.view(), false);
  TraceCapture trace;
  for (int32 frame = 0; frame < 3; ++frame) melt.Draw(&stage.view(), frame);
  EXPECT_EQ(count_lines(trace.Lines(), "drawbitmap"), 0);
  EXPECT_EQ(stage.CountPixels(kRed), 0);
}

TEST_F(MeltPreview, NoScreenPictureLeavesThePreviewAsItWas) {
  // Undoes what SetUp installed, so the preview starts with no picture to shrink.
  umbra::set_screen_picture(nullptr);
  BMessage m = with_mode(0);
  Melt melt(&m, 0);
  Stage stage(32, 24);
  melt.StartSaver(&stage.view(), true);
  TraceCapture trace;
  melt.Draw(&stage.view(), 0);
  const std::vector<std::string> lines = trace.Lines();
  EXPECT_EQ(count_lines(lines, "drawbitmap"), 0);
  EXPECT_EQ(count_lines(lines, "copybits"), 100);
  EXPECT_EQ(lines.back(), "sync");
  // The stage starts out black, and moving black blocks over black changes no pixel, so all 768
  // stay black.
  EXPECT_EQ(stage.CountPixels(kBlack), 32 * 24);
}

}  // namespace
