// libFuzzer target: `--set` values, and the other texts a user types that
// the host parses by hand (colours, view sizes).
//
// The input is split at newlines into --set arguments. Whatever they hold,
// apply_settings either writes each key with a type it can have, or throws
// a usage error of one line and leaves the record as it was; nothing else
// may escape it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "base/HostError.h"
#include "Message.h"
#include "settings/FieldText.h"
#include "settings/RecordFormat.h"
#include "settings/SettingArgument.h"
#include "base/ViewSize.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_set_argument: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// A module's default record with a field of every type --set knows, and
// one it can only write with a forced type.
const BMessage& defaults() {
  static const BMessage record = [] {
    BMessage m;
    m.AddInt32("count", 10);
    m.AddBool("random", true);
    m.AddFloat("ratio", 0.5f);
    m.AddDouble("scale", 0.25);
    const rgb_color c{1, 2, 3, 255};
    m.AddData("background", B_RGB_COLOR_TYPE, &c, sizeof c, true, 1);
    const uint8 raw[3] = {1, 2, 3};
    m.AddData("blob", 0x52415754, raw, sizeof raw, false);
    return m;
  }();
  return record;
}

void check_usage_error(const umbra::HostError& e, const std::string& input) {
  const std::string what = e.what();
  if (!e.IsUsageError()) fail("not a usage error", what + "\ninput: " + input);
  if (what.empty() || what.find('\n') != std::string::npos) fail("not one line", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  size_t begin = 0;
  while (begin <= input.size() && arguments.size() < 8) {
    size_t end = input.find('\n', begin);
    if (end == std::string::npos) end = input.size();
    arguments.push_back(input.substr(begin, end - begin));
    begin = end + 1;
  }

  BMessage record;
  record.AddInt32("untouched", 1);
  const std::vector<std::string> before = umbra::format_record(record);
  try {
    umbra::apply_settings(arguments, defaults(), "Fuzz", &record);
    for (const std::string& argument : arguments) {
      const std::string key = argument.substr(0, argument.find_first_of(":="));
      type_code type = 0;
      if (record.GetInfo(key.c_str(), &type) != B_OK) fail("a --set that was accepted is missing", argument);
      const void* bytes = nullptr;
      ssize_t length = 0;
      if (record.FindData(key.c_str(), type, 0, &bytes, &length) != B_OK) fail("a stored value cannot be read", argument);
      if (type == B_RGB_COLOR_TYPE && length != 4) fail("a colour not of 4 bytes", argument);
    }
  } catch (const umbra::HostError& e) {
    check_usage_error(e, input);
    if (umbra::format_record(record) != before) fail("a refused --set changed the record", input);
  }

  // One argument of a command line: the first line.
  const std::string& first = arguments.front();
  rgb_color color;
  (void)umbra::parse_color(first, &color);
  try {
    const umbra::ViewSize s = umbra::parse_view_size(first);
    if (s.width < 1 || s.height < 1 || s.width > umbra::kMaxViewSide || s.height > umbra::kMaxViewSide)
      fail("a view size out of range was accepted", first);
  } catch (const umbra::HostError& e) {
    check_usage_error(e, first);
  }
  return 0;
}
