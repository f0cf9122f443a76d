// Any settings record, on any view, must draw without crashing, hanging or
// allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "Message.h"
#include "PeaksProbe.h"
#include "Stage.h"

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

// A colour map of the largest allowed size, with room to spare.
constexpr size_t kAllocationBound = 1 << 20;

struct Record {
  std::string label;
  BMessage settings;
};

const char* const kKeys[] = {"eraseMode", "eraseSpeed", "delay", "count", "cycles", "ncolors"};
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
  return out;
}

struct ViewSize {
  int32 width, height;
};

std::ostream& operator<<(std::ostream& os, const ViewSize& v) {
  return os << v.width << "x" << v.height;
}

class PeaksBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(PeaksBadInput, DrawsLandscapesWithAnySettings) {
  const ViewSize size = GetParam();
  for (Record& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    g_largestAllocation = 0;
    std::unique_ptr<BScreenSaver> saver(instantiate_screen_saver(&record.settings, 0));
    auto& p = static_cast<Peaks&>(*saver);
    srandom(13);
    ASSERT_EQ(p.StartSaver(&stage.view(), false), B_OK);
    // One whole landscape, the pause, and into the next.
    for (int32 frame = 0; frame < 2405; ++frame) {
      p.Draw(&stage.view(), frame);
      ASSERT_GE(PeaksProbe::facetX(p), 0);
      ASSERT_LT(PeaksProbe::facetX(p), 49);
    }
    EXPECT_EQ(PeaksProbe::stage(p), 0);
    EXPECT_EQ(PeaksProbe::facetX(p), 2);
    for (const auto& column : PeaksProbe::heights(p))
      for (const int32 h : column) ASSERT_GE(h, 0);
    p.StopSaver();
    BMessage saved;
    EXPECT_EQ(p.SaveState(&saved), B_OK);
    for (const char* key : kKeys) EXPECT_TRUE(saved.HasInt32(key)) << key;
    // A second run on the same object.
    ASSERT_EQ(p.StartSaver(&stage.view(), true), B_OK);
    p.Draw(&stage.view(), 0);
    EXPECT_LE(g_largestAllocation, kAllocationBound);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, PeaksBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{3, 1},
                                           ViewSize{640, 480}),
                         [](const ::testing::TestParamInfo<ViewSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
