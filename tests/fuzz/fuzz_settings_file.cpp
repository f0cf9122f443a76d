// libFuzzer target: the settings-store reader on any bytes.
//
// Whatever the text, the reader returns: a record, or an error that names
// the source and a line. A record that was read must also survive being
// written back and read again unchanged, or a user's settings would drift
// from one save to the next.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Message.h"
#include "settings/RecordFormat.h"
#include "settings/StoreFile.h"

namespace {

constexpr const char* kSource = "fuzz.toml";

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_settings_file: %s\n%s\n", what, detail.c_str());
  std::abort();
}

bool names_a_line(const std::string& error) {
  const std::string prefix = std::string(kSource) + ":";
  if (error.rfind(prefix, 0) != 0) return false;
  size_t i = prefix.size();
  const size_t digits = i;
  while (i < error.size() && error[i] >= '0' && error[i] <= '9') ++i;
  return i > digits && error.compare(i, 2, ": ") == 0;
}

// The record as text, with NaN of either sign written alike: the sign of a
// NaN means nothing to any module.
std::vector<std::string> lines(const BMessage& record) {
  std::vector<std::string> out = umbra::format_record(record);
  for (std::string& line : out) {
    const size_t at = line.find("-nan");
    if (at != std::string::npos) line.erase(at, 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  BMessage record;
  std::string error;
  if (!umbra::parse_settings_file(text, kSource, &record, &error)) {
    if (!names_a_line(error)) fail("an error without its line", error);
    return 0;
  }
  const std::string written = umbra::format_settings_file("Fuzz", record);
  BMessage again;
  if (!umbra::parse_settings_file(written, kSource, &again, &error)) fail("a written record does not read back", error + "\n" + written);
  if (lines(again) != lines(record)) fail("a record changed on its way through the file", written);
  return 0;
}
