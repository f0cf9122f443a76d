// Any settings record, on any view, must paint its pictures without
// crashing, hanging or allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Message.h"
#include "PanelsProbe.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;

struct Record {
  std::string label;
  BMessage settings;
};

const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay",   "maxDepth",
                                "minWidth",  "minHeight",  "ncolors"};
const char* const kColorKeys[] = {"background", "foreground"};
const int32 kValues[] = {0, 1, -1, INT32_MIN, INT32_MAX};

std::vector<Record> Records() {
  std::vector<Record> out;
  out.push_back({"empty", BMessage()});
  for (const char* key : kIntKeys) {
    for (const int32 v : kValues) {
      Record r{std::string(key) + "=" + std::to_string(v), BMessage()};
      r.settings.AddInt32(key, v);
      out.push_back(std::move(r));
    }
    Record asFloat{std::string(key) + " as float", BMessage()};
    asFloat.settings.AddFloat(key, 1e30f);
    out.push_back(std::move(asFloat));
    Record asBool{std::string(key) + " as bool", BMessage()};
    asBool.settings.AddBool(key, true);
    out.push_back(std::move(asBool));
  }
  for (const char* key : kColorKeys) {
    Record asInt{std::string(key) + " as int32", BMessage()};
    asInt.settings.AddInt32(key, -1);
    out.push_back(std::move(asInt));
    for (const ssize_t length : {0, 3, 5}) {
      const uint8 bytes[5] = {255, 255, 255, 255, 255};
      Record r{std::string(key) + " of " + std::to_string(length) + " bytes", BMessage()};
      r.settings.AddData(key, B_RGB_COLOR_TYPE, bytes, length);
      out.push_back(std::move(r));
    }
  }
  for (const int32 v : kValues) {
    Record r{"every key=" + std::to_string(v), BMessage()};
    for (const char* key : kIntKeys) r.settings.AddInt32(key, v);
    out.push_back(std::move(r));
  }
  // The finest picture there is: as deep as allowed, pieces down to 2 x 2.
  Record finest{"finest", BMessage()};
  finest.settings.AddInt32("maxDepth", INT32_MAX);
  finest.settings.AddInt32("minWidth", 0);
  finest.settings.AddInt32("minHeight", 0);
  finest.settings.AddInt32("ncolors", INT32_MAX);
  out.push_back(std::move(finest));
  return out;
}

struct ViewSize {
  int32 width, height;
};

class PanelsBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(PanelsBadInput, PaintsPicturesWithAnySettings) {
  const ViewSize size = GetParam();
  for (Record& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    Panels p(&record.settings, 0);
    EXPECT_GE(PanelsProbe::maxDepth(p), 1u);
    EXPECT_LE(PanelsProbe::maxDepth(p), Panels::kMaxDepth);
    EXPECT_GE(PanelsProbe::colorCount(p), 1u);
    EXPECT_LE(PanelsProbe::colorCount(p), static_cast<uint32>(Panels::kMaxColors));
    srandom(11);
    ASSERT_EQ(p.StartSaver(&stage.view(), false), B_OK);
    p.Draw(&stage.view(), 0);
    p.Draw(&stage.view(), 1);
    EXPECT_LT(PanelsProbe::currentColor(p), PanelsProbe::colorCount(p));
    p.StopSaver();
    BMessage saved;
    EXPECT_EQ(p.SaveState(&saved), B_OK);
    Panels again(&saved, 0);
    EXPECT_EQ(PanelsProbe::maxDepth(again), PanelsProbe::maxDepth(p));
    EXPECT_EQ(PanelsProbe::colorCount(again), PanelsProbe::colorCount(p));
  }
}

INSTANTIATE_TEST_SUITE_P(Views, PanelsBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         [](const ::testing::TestParamInfo<ViewSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
