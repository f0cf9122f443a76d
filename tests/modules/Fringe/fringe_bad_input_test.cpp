// Any settings record, on any view, must paint its pictures without
// crashing, hanging or allocating without bound.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "FringeProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;

struct Record {
  std::string label;
  BMessage settings;
};

const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay", "offset", "ncolors"};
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
    Record asString{std::string(key) + " as string", BMessage()};
    asString.settings.AddString(key, "64");
    out.push_back(std::move(asString));
  }
  for (const bool b : {false, true}) {
    Record r{std::string("random=") + (b ? "true" : "false"), BMessage()};
    r.settings.AddBool("random", b);
    out.push_back(std::move(r));
  }
  Record randomAsInt{"random as int32", BMessage()};
  randomAsInt.settings.AddInt32("random", 0);
  out.push_back(std::move(randomAsInt));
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
    for (const bool b : {false, true}) {
      Record r{"every key=" + std::to_string(v) + (b ? ", random" : ", fixed"), BMessage()};
      for (const char* key : kIntKeys) r.settings.AddInt32(key, v);
      r.settings.AddBool("random", b);
      out.push_back(std::move(r));
    }
  }
  return out;
}

struct ViewSize {
  int32 width, height;
};

class FringeBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(FringeBadInput, PaintsPicturesWithAnySettings) {
  const ViewSize size = GetParam();
  testing::internal::CaptureStdout();  // one line per frame
  for (Record& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    Fringe f(&record.settings, 0);
    EXPECT_GE(FringeProbe::ncolors(f), 2u);
    EXPECT_LE(FringeProbe::ncolors(f), Fringe::kMaxColors);
    // Drawing before any run has no view size to work with.
    f.Draw(&stage.view(), 5);
    srandom(11);
    ASSERT_EQ(f.StartSaver(&stage.view(), false), B_OK);
    f.Draw(&stage.view(), 0);
    f.Draw(&stage.view(), 1);
    f.StopSaver();
    ASSERT_EQ(f.StartSaver(&stage.view(), true), B_OK);
    f.Draw(&stage.view(), 0);
    BMessage saved;
    EXPECT_EQ(f.SaveState(&saved), B_OK);
    Fringe again(&saved, 0);
    EXPECT_EQ(FringeProbe::ncolors(again), FringeProbe::ncolors(f));
  }
  testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(Views, FringeBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         [](const ::testing::TestParamInfo<ViewSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
