/*
 * Builds labelled settings records for bad-input tests. The typed helpers compose a label and a
 * small filling function and pass both to Add, which fills a fresh message and appends it, so each
 * record stands alone and call order is record order. Take then moves the whole list out, so it
 * comes after the last addition.
 */
#include "BadInput.h"

#include <utility>

namespace umbra::test {

BadRecords::BadRecords(std::string emptyLabel) {
  fRecords.push_back({std::move(emptyLabel), BMessage()});
}

void BadRecords::Add(std::string label, const std::function<void(BMessage&)>& fill) {
  BadRecord r{std::move(label), BMessage()};
  // The filler runs before Add returns and is not kept, which is why the helpers' lambdas can
  // capture their arguments and loop variables by reference.
  fill(r.settings);
  fRecords.push_back(std::move(r));
}

void BadRecords::EachInt32(const char* key, std::span<const int32> values) {
  for (const int32 v : values)
    Add(std::string(key) + "=" + std::to_string(v), [&](BMessage& m) { m.AddInt32(key, v); });
}

void BadRecords::EachDouble(const char* key, std::span<const double> values) {
  // std::to_string prints six decimals, so 1e-9 is labelled "key=0.000000" while the record holds
  // the exact value.
  for (const double v : values)
    Add(std::string(key) + "=" + std::to_string(v), [&](BMessage& m) { m.AddDouble(key, v); });
}

void BadRecords::EachBool(const char* key) {
  for (const bool b : {false, true})
    Add(std::string(key) + (b ? "=true" : "=false"), [&](BMessage& m) { m.AddBool(key, b); });
}

void BadRecords::AsInt32(const char* key, int32 value) {
  Add(std::string(key) + " as int32", [&](BMessage& m) { m.AddInt32(key, value); });
}

void BadRecords::AsFloat(const char* key, float value) {
  Add(std::string(key) + " as float", [&](BMessage& m) { m.AddFloat(key, value); });
}

void BadRecords::AsDouble(const char* key, double value) {
  Add(std::string(key) + " as double", [&](BMessage& m) { m.AddDouble(key, value); });
}

void BadRecords::AsBool(const char* key, bool value) {
  Add(std::string(key) + " as bool", [&](BMessage& m) { m.AddBool(key, value); });
}

void BadRecords::AsString(const char* key, const char* value) {
  Add(std::string(key) + " as string", [&](BMessage& m) { m.AddString(key, value); });
}

void BadRecords::ColorOf(const char* key, std::span<const uint8> bytes) {
  Add(std::string(key) + " of " + std::to_string(bytes.size()) + " bytes", [&](BMessage& m) {
    m.AddData(key, B_RGB_COLOR_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()));
  });
}

void BadRecords::MisshapenColors(const char* key) {
  AsInt32(key, -1);
  const uint8 bytes[5] = {255, 255, 255, 255, 255};
  // Each span covers the first `length` bytes of the one array. The lengths avoid 4, the size of
  // an rgb_color, and the empty span still has a non-null data pointer.
  for (const size_t length : {0, 3, 5}) ColorOf(key, {bytes, length});
}

void BadRecords::EveryInt32(std::span<const char* const> keys, std::span<const int32> values,
                            const std::function<void(BMessage&, int32)>& also) {
  for (const int32 v : values)
    Add("every key=" + std::to_string(v), [&](BMessage& m) {
      AddEveryInt32(m, keys, v);
      // Runs after the keys are set, once per value; the default null function is skipped, since
      // calling an empty std::function throws.
      if (also) also(m, v);
    });
}

void AddEveryInt32(BMessage& record, std::span<const char* const> keys, int32 value) {
  for (const char* key : keys) record.AddInt32(key, value);
}

std::ostream& operator<<(std::ostream& os, const ViewSize& size) {
  return os << size.width << "x" << size.height;
}

std::string ViewSizeName(const ::testing::TestParamInfo<ViewSize>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

}  // namespace umbra::test
