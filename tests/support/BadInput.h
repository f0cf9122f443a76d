// The hostile input a module must survive: settings records with values out
// of range, of the wrong type or of the wrong size, and views too small to
// draw in.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "Message.h"

namespace umbra::test {

// A settings record with a label that says what it holds.
struct BadRecord {
  std::string label;
  BMessage settings;
};

// The records of a bad-input test, each added in the order of the calls.
class BadRecords {
 public:
  // Starts with the record without any field.
  explicit BadRecords(std::string emptyLabel);

  void Add(std::string label, const std::function<void(BMessage&)>& fill);

  // One record per value: "key=value".
  void EachInt32(const char* key, std::span<const int32> values);
  void EachDouble(const char* key, std::span<const double> values);
  // "key=false", then "key=true".
  void EachBool(const char* key);

  // The key stored as another type: "key as float" and so on.
  void AsInt32(const char* key, int32 value);
  void AsFloat(const char* key, float value);
  void AsDouble(const char* key, double value);
  void AsBool(const char* key, bool value);
  void AsString(const char* key, const char* value);

  // A colour field of `bytes`: "key of N bytes".
  void ColorOf(const char* key, std::span<const uint8> bytes);
  // "key as int32", then colour fields of 0, 3 and 5 bytes.
  void MisshapenColors(const char* key);

  // One record per value with every key of `keys` set to it, then `also`:
  // "every key=value".
  void EveryInt32(std::span<const char* const> keys, std::span<const int32> values,
                  const std::function<void(BMessage&, int32)>& also = nullptr);

  std::vector<BadRecord> Take() { return std::move(fRecords); }

 private:
  std::vector<BadRecord> fRecords;
};

// Sets every key of `keys` to `value`.
void AddEveryInt32(BMessage& record, std::span<const char* const> keys, int32 value);

// A view a module is run on.
struct ViewSize {
  int32 width, height;
};

std::ostream& operator<<(std::ostream& os, const ViewSize& size);

// "640x480": the name of a test a view size parameterises.
std::string ViewSizeName(const ::testing::TestParamInfo<ViewSize>& info);

}  // namespace umbra::test
