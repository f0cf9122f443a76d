// A record of named, typed fields kept in insertion order.
//
// A name holds values of one type only: adding a value of another type under
// an existing name fails with B_BAD_TYPE, as the settings code expects.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "SupportDefs.h"

class BMessage {
 public:
  uint32 what = 0;

  BMessage() = default;
  explicit BMessage(uint32 command) : what(command) {}
  BMessage(const BMessage&) = default;
  BMessage& operator=(const BMessage&) = default;
  virtual ~BMessage() = default;

  status_t AddInt32(const char* name, int32 value);
  status_t AddBool(const char* name, bool value);
  status_t AddFloat(const char* name, float value);
  status_t AddDouble(const char* name, double value);
  status_t AddString(const char* name, const char* value);
  // isFixedSize: every item of the field has the size of the first;
  // numItems: room to reserve (a hint only).
  status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                   bool isFixedSize = true, int32 numItems = 1);

  status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
  status_t FindInt32(const char* name, int32 index, int32* value) const;
  status_t FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }
  status_t FindBool(const char* name, int32 index, bool* value) const;
  status_t FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }
  status_t FindFloat(const char* name, int32 index, float* value) const;
  status_t FindDouble(const char* name, double* value) const { return FindDouble(name, 0, value); }
  status_t FindDouble(const char* name, int32 index, double* value) const;
  status_t FindString(const char* name, const char** value) const { return FindString(name, 0, value); }
  status_t FindString(const char* name, int32 index, const char** value) const;
  status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const {
    return FindData(name, type, 0, data, numBytes);
  }
  // type B_ANY_TYPE matches a field of any type.
  status_t FindData(const char* name, type_code type, int32 index, const void** data,
                    ssize_t* numBytes) const;

  bool HasInt32(const char* name, int32 index = 0) const { return HasData(name, B_INT32_TYPE, index); }
  bool HasBool(const char* name, int32 index = 0) const { return HasData(name, B_BOOL_TYPE, index); }
  bool HasFloat(const char* name, int32 index = 0) const { return HasData(name, B_FLOAT_TYPE, index); }
  bool HasDouble(const char* name, int32 index = 0) const { return HasData(name, B_DOUBLE_TYPE, index); }
  bool HasString(const char* name, int32 index = 0) const { return HasData(name, B_STRING_TYPE, index); }
  bool HasData(const char* name, type_code type, int32 index = 0) const;

  status_t ReplaceInt32(const char* name, int32 value) { return ReplaceInt32(name, 0, value); }
  status_t ReplaceInt32(const char* name, int32 index, int32 value);
  status_t ReplaceBool(const char* name, bool value) { return ReplaceBool(name, 0, value); }
  status_t ReplaceBool(const char* name, int32 index, bool value);
  status_t ReplaceFloat(const char* name, float value) { return ReplaceFloat(name, 0, value); }
  status_t ReplaceFloat(const char* name, int32 index, float value);
  status_t ReplaceDouble(const char* name, double value) { return ReplaceDouble(name, 0, value); }
  status_t ReplaceDouble(const char* name, int32 index, double value);
  status_t ReplaceString(const char* name, const char* value) { return ReplaceString(name, 0, value); }
  status_t ReplaceString(const char* name, int32 index, const char* value);
  status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes) {
    return ReplaceData(name, type, 0, data, numBytes);
  }
  status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                       ssize_t numBytes);

  // Field at position index (insertion order) of the given type, or of any
  // type with B_ANY_TYPE. The name stays valid while the field exists.
  status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
                   int32* countFound = nullptr) const;
  // Type and item count of the field called name.
  status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
  int32 CountNames(type_code type) const;
  status_t RemoveName(const char* name);
  status_t MakeEmpty();
  bool IsEmpty() const { return fFields.empty(); }

 private:
  struct Field {
    std::string name;
    type_code type;
    bool fixedSize;
    std::vector<std::vector<uint8>> items;
  };

  const Field* FindField(const char* name) const;
  Field* FindField(const char* name);
  status_t Add(const char* name, type_code type, const void* data, size_t size, bool fixedSize);
  status_t Find(const char* name, type_code type, int32 index, const void** data, ssize_t* size) const;
  status_t Replace(const char* name, type_code type, int32 index, const void* data, size_t size);

  // A list, so that a field (and the name GetInfo hands out) stays where it
  // is while other fields are added or removed.
  std::list<Field> fFields;
};
