// Any settings record, on any view, must paint its pictures without
// crashing, hanging or allocating without bound. Pauses cost nothing on the
// stage's virtual clock.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "InkblotProbe.h"
#include "Message.h"
#include "Stage.h"

namespace {

using umbra::test::Stage;

struct Record {
  std::string label;
  BMessage settings;
};

const char* const kIntKeys[] = {"eraseMode", "eraseSpeed", "delay", "iterations", "offset"};
const char* const kBoolKeys[] = {"xsymmetry", "ysymmetry", "monochrome"};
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
    asString.settings.AddString(key, "4000");
    out.push_back(std::move(asString));
  }
  for (const char* key : kBoolKeys) {
    for (const bool b : {false, true}) {
      Record r{std::string(key) + (b ? "=true" : "=false"), BMessage()};
      r.settings.AddBool(key, b);
      out.push_back(std::move(r));
    }
    Record asInt{std::string(key) + " as int32", BMessage()};
    asInt.settings.AddInt32(key, 1);
    out.push_back(std::move(asInt));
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
    for (const bool b : {false, true}) {
      Record r{"every key=" + std::to_string(v) + (b ? ", all mirrors" : ", no mirrors"),
               BMessage()};
      for (const char* key : kIntKeys) r.settings.AddInt32(key, v);
      for (const char* key : kBoolKeys) r.settings.AddBool(key, b);
      out.push_back(std::move(r));
    }
  }
  return out;
}

struct ViewSize {
  int32 width, height;
};

class InkblotBadInput : public ::testing::TestWithParam<ViewSize> {};

TEST_P(InkblotBadInput, PaintsPicturesWithAnySettings) {
  const ViewSize size = GetParam();
  for (Record& record : Records()) {
    SCOPED_TRACE(record.label);
    Stage stage(size.width, size.height);
    Inkblot b(&record.settings, 0);
    EXPECT_LE(InkblotProbe::iterations(b), Inkblot::kMaxIterations);
    EXPECT_LE(InkblotProbe::offset(b), Inkblot::kMaxOffset);
    srandom(11);
    ASSERT_EQ(b.StartSaver(&stage.view(), false), B_OK);
    b.Draw(&stage.view(), 0);
    b.StopSaver();
    BMessage saved;
    EXPECT_EQ(b.SaveState(&saved), B_OK);
    // A second run keeps the ramp it has.
    const rgb_color* ramp = InkblotProbe::ramp(b);
    ASSERT_EQ(b.StartSaver(&stage.view(), true), B_OK);
    EXPECT_EQ(InkblotProbe::ramp(b), ramp);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, InkblotBadInput,
                         ::testing::Values(ViewSize{1, 1}, ViewSize{2, 2}, ViewSize{640, 480}),
                         [](const ::testing::TestParamInfo<ViewSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
