// Any settings record, on any view, must crawl and wipe without crashing,
// hanging or allocating without bound.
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
#include "TurnwormProbe.h"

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

// The cell grid of a 640 x 480 view, with room to spare.
constexpr size_t kAllocationBound = size_t{2} << 20;

struct Record {
  std::string label;
  BMessage settings;
};

const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "fill", "count", "ncolors", "delay"};
const char* const kDoubleKeys[] = {"disorder", "handedness"};
const char* const kColorKeys[] = {"background", "foreground"};
const int32 kValues[] = {0, 1, -1, INT32_MAX, INT32_MIN};
const double kDoubleValues[] = {0, 1, -1, INT32_MAX, INT32_MIN, HUGE_VAL, NAN};

std::vector<Record> Records() {
  std::vector<Record> out;
  out.push_back({"every key missing", BMessage()});
  for (const char* key : kIntKeys) {
    for (const int32 v : kValues) {
      Record r{std::string(key) + "=" + std::to_string(v), BMessage()};
      r.settings.AddInt32(key, v);
      out.push_back(std::move(r));
    }
    Record asDouble{std::string(key) + " as double", BMessage()};
    asDouble.settings.AddDouble(key, 1e300);
    out.push_back(std::move(asDouble));
  }
  for (const char* key : kDoubleKeys) {
    for (const double v : kDoubleValues) {
      Record r{std::string(key) + "=" + std::to_string(v), BMessage()};
      r.settings.AddDouble(key, v);
      out.push_back(std::move(r));
    }
    Record asInt{std::string(key) + " as int32", BMessage()};
    asInt.settings.AddInt32(key, 1);
    out.push_back(std::move(asInt));
  }
  for (const bool b : {false, true}) {
    Record r{std::string("cycle=") + (b ? "true" : "false"), BMessage()};
    r.settings.AddBool("cycle", b);
    out.push_back(std::move(r));
  }
  Record cycleAsInt{"cycle as int32", BMessage()};
  cycleAsInt.settings.AddInt32("cycle", 1);
  out.push_back(std::move(cycleAsInt));
  for (const char* key : kColorKeys) {
    Record asInt{std::string(key) + " as int32", BMessage()};
    asInt.settings.AddInt32(key, -1);
    out.push_back(std::move(asInt));
    Record shortData{std::string(key) + " of 3 bytes", BMessage()};
    const uint8 bytes[3] = {1, 2, 3};
    shortData.settings.AddData(key, B_RGB_COLOR_TYPE, bytes, 3);
    out.push_back(std::move(shortData));
  }
  for (size_t i = 0; i < std::size(kValues); ++i) {
    Record r{"every key=" + std::to_string(kValues[i]), BMessage()};
    for (const char* key : kIntKeys) r.settings.AddInt32(key, kValues[i]);
    for (const char* key : kDoubleKeys) r.settings.AddDouble(key, kDoubleValues[i]);
    r.settings.AddBool("cycle", kValues[i] != 0);
    out.push_back(std::move(r));
  }
  return out;
}

struct ViewSize {
  int32 width, height;
};

std::ostream& operator<<(std::ostream& os, const ViewSize& v) {
  return os << v.width << "x" << v.height;
}

class TurnwormBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(TurnwormBadInput, CrawlsAndWipesWithAnySettings) {
  const ViewSize size = GetParam();
  for (Record& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    g_largestAllocation = 0;
    std::unique_ptr<BScreenSaver> saver(instantiate_screen_saver(&record.settings, 0));
    auto& t = static_cast<Turnworm&>(*saver);
    srandom(23);
    ASSERT_EQ(t.StartSaver(&stage.view(), false), B_OK);
    EXPECT_GE(TurnwormProbe::count(t), 1u);
    EXPECT_LE(TurnwormProbe::count(t), 1000u);
    EXPECT_GE(TurnwormProbe::ncolors(t), 1u);
    EXPECT_LE(TurnwormProbe::ncolors(t), 255u);
    const double f = TurnwormProbe::fillFraction(t);
    EXPECT_TRUE(f >= 0.01 && f <= 0.99) << f;
    for (int32 frame = 0; frame < 200; ++frame) t.Draw(&stage.view(), frame);
    const int32 w = TurnwormProbe::viewWidth(t), h = TurnwormProbe::viewHeight(t);
    for (uint32 k = 0; k < TurnwormProbe::count(t); ++k) {
      const worm& wm = TurnwormProbe::worms(t)[k];
      ASSERT_TRUE(wm.x >= 0 && wm.x < w && wm.y >= 0 && wm.y < h) << k;
      ASSERT_TRUE(wm.heading >= 0 && wm.heading < 8) << k;
      ASSERT_LT(static_cast<uint32>(wm.color), TurnwormProbe::ncolors(t)) << k;
    }
    t.StopSaver();
    BMessage saved;
    EXPECT_EQ(t.SaveState(&saved), B_OK);
    for (const char* key : kIntKeys) EXPECT_TRUE(saved.HasInt32(key)) << key;
    ASSERT_EQ(t.StartSaver(&stage.view(), true), B_OK);
    t.Draw(&stage.view(), 0);
    EXPECT_LE(g_largestAllocation, kAllocationBound);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, TurnwormBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{3, 1},
                                           ViewSize{640, 480}),
                         [](const ::testing::TestParamInfo<ViewSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
