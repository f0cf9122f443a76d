// BMessage: typed fields addressed by name, one type per name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Message.h"

namespace {

// Fields are added to a BMessage and read back through typed lookups, with the returned status
// checked as closely as the value. A wrong type, an absent name, a bad index and a bad value each
// have their own code, and callers can tell them apart. The first add of a name fixes its type,
// and for fixed-size data its item size too; later adds and replaces must agree with it. Several
// tests also check that a refused call leaves the message or the caller's variable as it was.
TEST(Message, EachTypeReadsBackWhatWasAdded) {
  BMessage m;
  ASSERT_EQ(m.AddInt32("i", -7), B_OK);
  ASSERT_EQ(m.AddBool("b", true), B_OK);
  ASSERT_EQ(m.AddFloat("f", 0.1f), B_OK);
  ASSERT_EQ(m.AddDouble("d", 0.1), B_OK);
  ASSERT_EQ(m.AddString("s", "text"), B_OK);
  const uint8 bytes[4] = {1, 2, 3, 4};
  ASSERT_EQ(m.AddData("c", B_RGB_COLOR_TYPE, bytes, 4), B_OK);

  int32 i = 0;
  bool b = false;
  float f = 0;
  double d = 0;
  const char* s = nullptr;
  const void* data = nullptr;
  ssize_t size = 0;
  EXPECT_EQ(m.FindInt32("i", &i), B_OK);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(m.FindBool("b", &b), B_OK);
  EXPECT_TRUE(b);
  EXPECT_EQ(m.FindFloat("f", &f), B_OK);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(m.FindDouble("d", &d), B_OK);
  // 0.1 as a double differs from 0.1f, so exact equality shows that the value was not narrowed to
  // float on the way.
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(m.FindString("s", &s), B_OK);
  EXPECT_STREQ(s, "text");
  EXPECT_EQ(m.FindData("c", B_RGB_COLOR_TYPE, &data, &size), B_OK);
  ASSERT_EQ(size, 4);
  EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
}

TEST(Message, LookupsOfAnotherTypeOrMissingNameFail) {
  BMessage m;
  m.AddFloat("speed", 400.0f);
  int32 i = 123;
  EXPECT_EQ(m.FindInt32("speed", &i), B_BAD_TYPE);
  // A failed lookup leaves the output alone, so a caller can load its default first and ignore the
  // status.
  EXPECT_EQ(i, 123);
  EXPECT_EQ(m.FindInt32("absent", &i), B_NAME_NOT_FOUND);
  EXPECT_FALSE(m.HasInt32("speed"));
  EXPECT_TRUE(m.HasFloat("speed"));
  EXPECT_TRUE(m.HasData("speed", B_ANY_TYPE));
  // The name exists but holds one item, so index 1 finds nothing.
  EXPECT_FALSE(m.HasFloat("speed", 1));
  // Both outputs may be null, which makes FindData usable as a plain test for existence.
  EXPECT_EQ(m.FindData("speed", B_ANY_TYPE, nullptr, nullptr), B_OK);
}

TEST(Message, ANameKeepsOneType) {
  BMessage m;
  ASSERT_EQ(m.AddFloat("eraseSpeed", 1.5f), B_OK);
  EXPECT_EQ(m.AddInt32("eraseSpeed", 400), B_BAD_TYPE);
  EXPECT_EQ(m.ReplaceInt32("eraseSpeed", 400), B_BAD_TYPE);
  type_code type = 0;
  int32 count = 0;
  ASSERT_EQ(m.GetInfo("eraseSpeed", &type, &count), B_OK);
  EXPECT_EQ(type, static_cast<type_code>(B_FLOAT_TYPE));
  // Still one item of the first type, so neither refused call added or converted anything.
  EXPECT_EQ(count, 1);
}

TEST(Message, ReplaceChangesOnlyTheGivenIndex) {
  BMessage m;
  m.AddInt32("n", 1);
  m.AddInt32("n", 2);
  EXPECT_EQ(m.ReplaceInt32("n", 1, 20), B_OK);
  // Items 0 and 1 exist. Replacing index 2 is an error and does not append.
  EXPECT_EQ(m.ReplaceInt32("n", 2, 30), B_BAD_INDEX);
  EXPECT_EQ(m.ReplaceInt32("missing", 0, 30), B_NAME_NOT_FOUND);
  int32 a = 0, b = 0;
  m.FindInt32("n", 0, &a);
  m.FindInt32("n", 1, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 20);
  // Valid indexes run from 0 to 1 here, and one past the end is reported like a negative one.
  EXPECT_EQ(m.FindInt32("n", 2, &a), B_BAD_INDEX);
  EXPECT_EQ(m.FindInt32("n", -1, &a), B_BAD_INDEX);
}

TEST(Message, FixedSizeDataKeepsItsItemSize) {
  BMessage m;
  const uint8 four[4] = {1, 2, 3, 4};
  const uint8 five[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(m.AddData("c", B_RGB_COLOR_TYPE, four, 4, true, 1), B_OK);
  // The first item fixed the size at 4 bytes, so a fifth byte is refused both here and in the
  // replace below.
  EXPECT_EQ(m.AddData("c", B_RGB_COLOR_TYPE, five, 5), B_BAD_VALUE);
  EXPECT_EQ(m.ReplaceData("c", B_RGB_COLOR_TYPE, five, 5), B_BAD_VALUE);
  // Starting one byte in gives four bytes, 2 to 5, which is accepted: the length is what counts,
  // not the source array.
  EXPECT_EQ(m.ReplaceData("c", B_RGB_COLOR_TYPE, five + 1, 4), B_OK);

  // Variable-size data takes items of any length.
  ASSERT_EQ(m.AddData("raw", B_RAW_TYPE, four, 4, false), B_OK);
  EXPECT_EQ(m.AddData("raw", B_RAW_TYPE, five, 5, false), B_OK);
  // A variable-size item may also change length when replaced; item 0 shrinks from 4 bytes to 3.
  EXPECT_EQ(m.ReplaceData("raw", B_RAW_TYPE, 0, five, 3), B_OK);
  const void* data = nullptr;
  ssize_t size = 0;
  EXPECT_EQ(m.FindData("raw", B_RAW_TYPE, 0, &data, &size), B_OK);
  EXPECT_EQ(size, 3);
}

TEST(Message, NumbersStoredAsRawDataOfAnotherSizeAreNotNumbers) {
  BMessage m;
  const uint8 two[2] = {1, 2};
  // AddData accepts two bytes under the int32 type code, so the size has to be checked on reading;
  // copying four bytes would run past the item.
  m.AddData("n", B_INT32_TYPE, two, 2);
  int32 v = 5;
  EXPECT_EQ(m.FindInt32("n", &v), B_BAD_VALUE);
  EXPECT_EQ(v, 5);
}

TEST(Message, BadArgumentsAreRefused) {
  BMessage m;
  EXPECT_EQ(m.AddInt32(nullptr, 1), B_BAD_VALUE);
  EXPECT_EQ(m.AddInt32("", 1), B_BAD_VALUE);
  EXPECT_EQ(m.AddString("s", nullptr), B_BAD_VALUE);
  // B_ANY_TYPE is a wildcard for lookups and cannot be the type of a stored field.
  EXPECT_EQ(m.AddData("d", B_ANY_TYPE, "x", 1), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("d", B_RAW_TYPE, nullptr, 4), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("d", B_RAW_TYPE, "x", -1), B_BAD_VALUE);
  // The refused adds must not leave an empty field behind under their name.
  EXPECT_TRUE(m.IsEmpty());
  int32 v;
  // For lookups a null name counts as one that is not there, unlike the bad value an add reports.
  EXPECT_EQ(m.FindInt32(nullptr, &v), B_NAME_NOT_FOUND);
}

TEST(Message, StringsMustBeTerminated) {
  BMessage m;
  // The length of 3 leaves out the terminating zero. Handing these bytes out as a C string would
  // let the reader run past them.
  m.AddData("s", B_STRING_TYPE, "abc", 3, false);
  const char* s = nullptr;
  EXPECT_EQ(m.FindString("s", &s), B_BAD_VALUE);
  EXPECT_EQ(s, nullptr);
}

TEST(Message, FieldsKeepInsertionOrder) {
  BMessage m;
  m.AddInt32("z", 1);
  m.AddBool("a", true);
  m.AddInt32("m", 2);
  const char* name = nullptr;
  type_code type = 0;
  ASSERT_EQ(m.GetInfo(B_ANY_TYPE, 0, &name, &type), B_OK);
  EXPECT_STREQ(name, "z");
  ASSERT_EQ(m.GetInfo(B_ANY_TYPE, 1, &name, &type), B_OK);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(type, static_cast<type_code>(B_BOOL_TYPE));
  // With a type given, the index counts only fields of that type: "z" is 0 and "m" is 1, with the
  // bool between them skipped.
  ASSERT_EQ(m.GetInfo(B_INT32_TYPE, 1, &name, &type), B_OK);
  EXPECT_STREQ(name, "m");
  EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
  // No field of the type at all is a different error from an index past the last one.
  EXPECT_EQ(m.GetInfo(B_FLOAT_TYPE, 0, &name, &type), B_BAD_TYPE);
  EXPECT_EQ(m.CountNames(B_ANY_TYPE), 3);
  EXPECT_EQ(m.CountNames(B_INT32_TYPE), 2);
}

// A caller may walk the fields and add to the same record as it goes; the
// names it holds must not move under it.
TEST(Message, NameFromGetInfoSurvivesLaterAddsAndRemoves) {
  BMessage m;
  m.AddInt32("first", 1);
  m.AddInt32("doomed", 2);
  const char* name = nullptr;
  ASSERT_EQ(m.GetInfo(B_ANY_TYPE, 0, &name, nullptr), B_OK);
  // This many adds should make growing storage reallocate, which would expose a name pointer tied
  // to a field's old place.
  for (int i = 0; i < 64; ++i) m.AddInt32(("extra" + std::to_string(i)).c_str(), i);
  m.RemoveName("doomed");
  EXPECT_STREQ(name, "first");
}

TEST(Message, RemoveAndEmpty) {
  BMessage m;
  m.AddInt32("a", 1);
  m.AddInt32("b", 2);
  EXPECT_EQ(m.RemoveName("a"), B_OK);
  EXPECT_EQ(m.RemoveName("a"), B_NAME_NOT_FOUND);
  EXPECT_FALSE(m.HasInt32("a"));
  EXPECT_TRUE(m.HasInt32("b"));
  EXPECT_EQ(m.MakeEmpty(), B_OK);
  EXPECT_TRUE(m.IsEmpty());
}

TEST(Message, CopiesAreIndependent) {
  BMessage a(42);
  a.AddInt32("n", 1);
  BMessage b = a;
  // Without an index the first item is replaced.
  b.ReplaceInt32("n", 2);
  int32 v = 0;
  a.FindInt32("n", &v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(b.what, 42u);
}

}  // namespace
