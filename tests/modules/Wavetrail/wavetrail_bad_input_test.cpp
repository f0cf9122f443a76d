// Any settings record, on any view, must draw without crashing, hanging or
// allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "Message.h"
#include "Stage.h"
#include "WavetrailProbe.h"

// Every allocation of this program goes through here, so that a test can see
// the largest single request a module made.
namespace {
size_t g_largestAllocation = 0;
constexpr size_t kRefusedAllocation = size_t{1} << 30;

void* Allocate(size_t size) {
  if (size > g_largestAllocation) g_largestAllocation = size;
  // Refuse rather than let the system promise gigabytes it may not have.
  if (size > kRefusedAllocation) return nullptr;
  return std::malloc(size ? size : 1);
}

// Out of line, so that the compiler does not pair a free it sees with a new.
__attribute__((noinline)) void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image);

namespace {

using umbra::test::Stage;

// The largest point buffer (a million points) and the largest colour map.
constexpr size_t kAllocationBound = (size_t{1} << 20) * sizeof(BPoint);

struct Record {
  std::string label;
  BMessage settings;
};

const char* const kKeys[] = {"eraseMode", "eraseSpeed", "count", "delay", "cycles", "ncolors"};
const int32 kValues[] = {0, 1, -1, INT32_MAX, INT32_MIN};

std::vector<Record> Records() {
  std::vector<Record> out;
  out.push_back({"every key missing", BMessage()});
  for (const char* key : kKeys) {
    for (const int32 v : kValues) {
      Record r{std::string(key) + "=" + std::to_string(v), BMessage()};
      r.settings.AddInt32(key, v);
      out.push_back(std::move(r));
    }
    Record asFloat{std::string(key) + " as float", BMessage()};
    asFloat.settings.AddFloat(key, 1e30f);
    out.push_back(std::move(asFloat));
    Record asString{std::string(key) + " as string", BMessage()};
    asString.settings.AddString(key, "-1");
    out.push_back(std::move(asString));
  }
  for (const int32 v : kValues) {
    Record r{"every key=" + std::to_string(v), BMessage()};
    for (const char* key : kKeys) r.settings.AddInt32(key, v);
    out.push_back(std::move(r));
  }
  // One line of as many points as allowed.
  Record longest{"count=1 cycles=INT32_MAX", BMessage()};
  longest.settings.AddInt32("count", 1);
  longest.settings.AddInt32("cycles", INT32_MAX);
  out.push_back(std::move(longest));
  return out;
}

struct ViewSize {
  int32 width, height;
};

std::ostream& operator<<(std::ostream& os, const ViewSize& v) {
  return os << v.width << "x" << v.height;
}

class WavetrailBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(WavetrailBadInput, DrawsWithAnySettings) {
  const ViewSize size = GetParam();
  for (Record& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    g_largestAllocation = 0;
    std::unique_ptr<BScreenSaver> saver(instantiate_screen_saver(&record.settings, 0));
    auto& w = static_cast<Wavetrail&>(*saver);
    srandom(17);
    ASSERT_EQ(w.StartSaver(&stage.view(), false), B_OK);
    EXPECT_GE(WavetrailProbe::lineCount(w), 1);
    EXPECT_GE(WavetrailProbe::pointsPerFrame(w), 1);
    for (int32 frame = 0; frame < 3; ++frame) w.Draw(&stage.view(), frame);
    const BPoint* p = WavetrailProbe::points(w);
    for (int32 i = 0; i < WavetrailProbe::pointsPerFrame(w); i += 997) {
      ASSERT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y)) << i;
    }
    w.StopSaver();
    BMessage saved;
    EXPECT_EQ(w.SaveState(&saved), B_OK);
    for (const char* key : kKeys) EXPECT_TRUE(saved.HasInt32(key)) << key;
    ASSERT_EQ(w.StartSaver(&stage.view(), true), B_OK);
    w.Draw(&stage.view(), 0);
    EXPECT_LE(g_largestAllocation, kAllocationBound);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, WavetrailBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{3, 1},
                                           ViewSize{640, 480}),
                         [](const ::testing::TestParamInfo<ViewSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// A "cycles" whose buffer could not be allocated is held to a million points.
TEST(WavetrailCycles, HugeCyclesAreCappedAtAMillionPoints) {
  BMessage settings;
  settings.AddInt32("cycles", INT32_MAX);
  settings.AddInt32("count", 3);
  Wavetrail w(&settings, 0);
  Stage stage(320, 240);
  g_largestAllocation = 0;
  w.StartSaver(&stage.view(), false);
  EXPECT_EQ(WavetrailProbe::pointsPerFrame(w), 1 << 20);
  EXPECT_EQ(g_largestAllocation, (size_t{1} << 20) * sizeof(BPoint));
  w.Draw(&stage.view(), 0);
  // 3 lines of 349525 points; the last stored point is the end of line 0.
  const BPoint last = WavetrailProbe::points(w)[3 * 349525 - 1];
  EXPECT_TRUE(std::isfinite(last.x));
  BMessage saved;
  w.SaveState(&saved);
  int32 cycles = 0;
  saved.FindInt32("cycles", &cycles);
  EXPECT_EQ(cycles, INT32_MAX);
}

TEST(WavetrailCycles, HugeColourCountsAreCapped) {
  for (const int32 ncolors : {-1, INT32_MAX, INT32_MIN}) {
    BMessage settings;
    settings.AddInt32("ncolors", ncolors);
    Wavetrail w(&settings, 0);
    Stage stage(32, 32);
    g_largestAllocation = 0;
    w.StartSaver(&stage.view(), false);
    EXPECT_EQ(g_largestAllocation, (size_t{1} << 16) * sizeof(rgb_color)) << ncolors;
    for (int32 frame = 0; frame < 3; ++frame) w.Draw(&stage.view(), frame);
    EXPECT_EQ(WavetrailProbe::colorIndex(w), 3u);
  }
}

}  // namespace
