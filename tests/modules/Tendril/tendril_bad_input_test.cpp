// Any settings record, on any view, must draw and erase without crashing,
// hanging or allocating without bound. Pauses cost nothing on the stage's
// virtual clock.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Message.h"
#include "Stage.h"
#include "TendrilProbe.h"

namespace {

using umbra::test::Stage;

struct Record {
  std::string label;
  BMessage settings;
};

const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay", "ncolors", "colormapKind"};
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
    asFloat.settings.AddFloat(key, -1e30f);
    out.push_back(std::move(asFloat));
    Record asString{std::string(key) + " as string", BMessage()};
    asString.settings.AddString(key, "64");
    out.push_back(std::move(asString));
  }
  for (const bool b : {false, true}) {
    Record r{std::string("brightColors=") + (b ? "true" : "false"), BMessage()};
    r.settings.AddBool("brightColors", b);
    out.push_back(std::move(r));
  }
  Record boolAsInt{"brightColors as int32", BMessage()};
  boolAsInt.settings.AddInt32("brightColors", -1);
  out.push_back(std::move(boolAsInt));
  for (const int32 v : kValues) {
    Record r{"every key=" + std::to_string(v), BMessage()};
    for (const char* key : kIntKeys) r.settings.AddInt32(key, v);
    r.settings.AddBool("brightColors", v != 0);
    out.push_back(std::move(r));
  }
  return out;
}

struct ViewSize {
  int32 width, height;
};

class TendrilBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(TendrilBadInput, DrawsAndErasesWithAnySettings) {
  const ViewSize size = GetParam();
  for (Record& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    Tendril t(&record.settings, 0);
    EXPECT_GE(TendrilProbe::ncolors(t), 1u);
    EXPECT_LE(TendrilProbe::ncolors(t), Tendril::kMaxColors);
    srandom(7);
    ASSERT_EQ(t.StartSaver(&stage.view(), false), B_OK);
    // The second Draw erases.
    TendrilProbe::state(t)->curvesLeft = 2;
    for (int32 frame = 0; frame < 4; ++frame) t.Draw(&stage.view(), frame);
    EXPECT_GE(TendrilProbe::state(t)->curvesLeft, 28);
    t.StopSaver();
    BMessage saved;
    EXPECT_EQ(t.SaveState(&saved), B_OK);
    // A second run on the same object.
    ASSERT_EQ(t.StartSaver(&stage.view(), true), B_OK);
    t.Draw(&stage.view(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, TendrilBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         [](const ::testing::TestParamInfo<ViewSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
