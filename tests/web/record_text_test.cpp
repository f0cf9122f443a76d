// The record text the gallery page sends to its WebAssembly program: what a
// good line makes, and that a bad one is refused with its line number.
#include <gtest/gtest.h>

#include <string>

#include "Message.h"
#include "settings/RecordFormat.h"

using umbra::parse_record;
using umbra::record_text;

TEST(RecordText, EveryTypeReadsBackAsTheSameText) {
  const std::string text =
      "eraseMode int32 -1\n"
      "delay int32 2147483647\n"
      "random bool true\n"
      "xsymmetry bool false\n"
      "scale float 0.25\n"
      "handedness double 0.10000000000000001\n"
      // A subnormal, as `umbra settings` prints it and --set takes it.
      "tiny double 4.9406564584124654e-324\n"
      "smaller float 1.40129846e-45\n"
      "foreground color 255 0 16 255\n"
      "blob data:41424344 00ff7f\n";
  BMessage record;
  std::string error;
  ASSERT_TRUE(parse_record(text, &record, &error)) << error;
  EXPECT_EQ(record_text(record), text);
  // A colour is the 4-byte data field the modules' getter reads.
  const void* data = nullptr;
  ssize_t size = 0;
  ASSERT_EQ(record.FindData("foreground", B_RGB_COLOR_TYPE, &data, &size), B_OK);
  EXPECT_EQ(size, 4);
}

TEST(RecordText, AColourWithoutAlphaIsOpaqueAndBlankLinesAreSkipped) {
  BMessage record;
  std::string error;
  ASSERT_TRUE(parse_record("\n  \nbackground color 1 2 3\n\n", &record, &error)) << error;
  EXPECT_EQ(record_text(record), "background color 1 2 3 255\n");
}

TEST(RecordText, BadLinesAreRefusedWithTheirNumber) {
  const char* bad[] = {
      "delay int32 2147483648",  // beyond int32
      "delay int32 12abc",
      "delay int32",
      "delay int32 1 2",
      "random bool yes",
      "scale float 1e39",        // beyond float
      "scale double nan",
      "scale double inf",
      "foreground color 256 0 0",
      "foreground color 1 2",
      "foreground color -1 0 0",
      "blob data:4142 00",       // a type code is four bytes
      "blob data:41424344 0",    // half a byte
      "blob data:41424344 zz",
      "name unknowntype 1",
      "name",
      // A name is a key: nothing that could forge a line or reach the terminal.
      "na\x1b[2Jme int32 1",
      "na\rme int32 1",
      "Gr\xc3\xb6\xc3\x9f" "e int32 1",
      "na:me int32 1",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    BMessage record;
    std::string error;
    EXPECT_FALSE(parse_record(std::string("eraseMode int32 -1\n") + line + "\n", &record, &error));
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}
