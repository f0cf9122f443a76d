/*
 * Keeps named fields in a list, each holding its items as separate byte vectors. The typed Add and
 * Replace methods reduce their argument to bytes and a size and hand these to Add or Replace; the
 * typed Find methods go through Find, then check the item's size before giving out a value. These
 * three core methods locate the field with FindField, a linear search by name. A call that returns
 * an error leaves the fields as they were.
 */
#include "Message.h"

#include <cstring>

const BMessage::Field* BMessage::FindField(const char* name) const {
  if (!name) return nullptr;
  for (const Field& f : fFields)
    if (f.name == name) return &f;
  return nullptr;
}

// Reuses the const search. Casting the const away is allowed here because this overload runs only
// on a non-const message.
BMessage::Field* BMessage::FindField(const char* name) {
  return const_cast<Field*>(static_cast<const BMessage*>(this)->FindField(name));
}

status_t BMessage::Add(const char* name, type_code type, const void* data, size_t size,
                       bool fixedSize) {
  // B_ANY_TYPE is the wildcard for lookups, so no field may be stored under it. Null data is
  // accepted only with size 0, which adds an empty item.
  if (!name || !*name || type == B_ANY_TYPE || (size > 0 && !data)) return B_BAD_VALUE;
  const uint8* bytes = static_cast<const uint8*>(data);
  Field* f = FindField(name);
  if (!f) {
    fFields.push_back(Field{name, type, fixedSize, {}});
    f = &fFields.back();
  } else {
    if (f->type != type) return B_BAD_TYPE;
    // The flag from the call that created the field decides; the fixedSize argument of later calls
    // is ignored. A fixed field whose first item has 4 bytes refuses one of 8.
    if (f->fixedSize && !f->items.empty() && f->items.front().size() != size) return B_BAD_VALUE;
  }
  f->items.emplace_back(bytes, bytes + size);
  return B_OK;
}

status_t BMessage::Find(const char* name, type_code type, int32 index, const void** data,
                        ssize_t* size) const {
  const Field* f = FindField(name);
  if (!f) return B_NAME_NOT_FOUND;
  if (type != B_ANY_TYPE && f->type != type) return B_BAD_TYPE;
  if (index < 0 || static_cast<size_t>(index) >= f->items.size()) return B_BAD_INDEX;
  const std::vector<uint8>& item = f->items[static_cast<size_t>(index)];
  // Points into the item's own storage without copying, so replacing the item or removing its
  // field can leave the caller's pointer dangling.
  if (data) *data = item.data();
  if (size) *size = static_cast<ssize_t>(item.size());
  return B_OK;
}

status_t BMessage::Replace(const char* name, type_code type, int32 index, const void* data,
                           size_t size) {
  if (size > 0 && !data) return B_BAD_VALUE;
  Field* f = FindField(name);
  if (!f) return B_NAME_NOT_FOUND;
  if (f->type != type) return B_BAD_TYPE;
  if (index < 0 || static_cast<size_t>(index) >= f->items.size()) return B_BAD_INDEX;
  // The index check above guarantees that front() exists. Even the only item of a fixed-size field
  // cannot change its size.
  if (f->fixedSize && f->items.front().size() != size) return B_BAD_VALUE;
  const uint8* bytes = static_cast<const uint8*>(data);
  f->items[static_cast<size_t>(index)].assign(bytes, bytes + size);
  return B_OK;
}

status_t BMessage::AddInt32(const char* name, int32 value) {
  return Add(name, B_INT32_TYPE, &value, sizeof value, true);
}
status_t BMessage::AddBool(const char* name, bool value) {
  // Stored as one byte of 0 or 1, so the item's size does not depend on sizeof(bool).
  const uint8 b = value ? 1 : 0;
  return Add(name, B_BOOL_TYPE, &b, 1, true);
}
status_t BMessage::AddFloat(const char* name, float value) {
  return Add(name, B_FLOAT_TYPE, &value, sizeof value, true);
}
status_t BMessage::AddDouble(const char* name, double value) {
  return Add(name, B_DOUBLE_TYPE, &value, sizeof value, true);
}
status_t BMessage::AddString(const char* name, const char* value) {
  if (!value) return B_BAD_VALUE;
  // The terminating zero is stored too, so that FindString can hand out the bytes directly: "abc"
  // takes 4 bytes. Items may differ in length, hence no fixed size.
  return Add(name, B_STRING_TYPE, value, std::strlen(value) + 1, false);
}
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool isFixedSize, int32) {
  // Must come before the cast, which would turn a negative count into a huge size.
  if (numBytes < 0) return B_BAD_VALUE;
  return Add(name, type, data, static_cast<size_t>(numBytes), isFixedSize);
}

// The size is checked because AddData can store any number of bytes under these type codes. The
// value is left untouched on failure, and a null value turns the call into a plain check.
#define UMBRA_FIND_FIXED(Method, Type, code)                                       \
  status_t BMessage::Method(const char* name, int32 index, Type* value) const {    \
    const void* data;                                                              \
    ssize_t size;                                                                  \
    status_t s = Find(name, code, index, &data, &size);                            \
    if (s != B_OK) return s;                                                       \
    if (size != static_cast<ssize_t>(sizeof(Type))) return B_BAD_VALUE;            \
    if (value) std::memcpy(value, data, sizeof(Type));                             \
    return B_OK;                                                                   \
  }

UMBRA_FIND_FIXED(FindInt32, int32, B_INT32_TYPE)
UMBRA_FIND_FIXED(FindFloat, float, B_FLOAT_TYPE)
UMBRA_FIND_FIXED(FindDouble, double, B_DOUBLE_TYPE)
#undef UMBRA_FIND_FIXED

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
  const void* data;
  ssize_t size;
  status_t s = Find(name, B_BOOL_TYPE, index, &data, &size);
  if (s != B_OK) return s;
  if (size != 1) return B_BAD_VALUE;
  // AddData can store other byte values under this type; each nonzero one reads as true.
  if (value) *value = *static_cast<const uint8*>(data) != 0;
  return B_OK;
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const {
  const void* data;
  ssize_t size;
  status_t s = Find(name, B_STRING_TYPE, index, &data, &size);
  if (s != B_OK) return s;
  // AddData may have stored bytes with no terminator. The size test comes first, since an empty
  // item has no last byte to look at.
  if (size < 1 || static_cast<const char*>(data)[size - 1] != '\0') return B_BAD_VALUE;
  if (value) *value = static_cast<const char*>(data);
  return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const {
  return Find(name, type, index, data, numBytes);
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const {
  return Find(name, type, index, nullptr, nullptr) == B_OK;
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value) {
  return Replace(name, B_INT32_TYPE, index, &value, sizeof value);
}
status_t BMessage::ReplaceBool(const char* name, int32 index, bool value) {
  const uint8 b = value ? 1 : 0;
  return Replace(name, B_BOOL_TYPE, index, &b, 1);
}
status_t BMessage::ReplaceFloat(const char* name, int32 index, float value) {
  return Replace(name, B_FLOAT_TYPE, index, &value, sizeof value);
}
status_t BMessage::ReplaceDouble(const char* name, int32 index, double value) {
  return Replace(name, B_DOUBLE_TYPE, index, &value, sizeof value);
}
status_t BMessage::ReplaceString(const char* name, int32 index, const char* value) {
  if (!value) return B_BAD_VALUE;
  return Replace(name, B_STRING_TYPE, index, value, std::strlen(value) + 1);
}
status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes) {
  if (numBytes < 0) return B_BAD_VALUE;
  return Replace(name, type, index, data, static_cast<size_t>(numBytes));
}

// The index counts only fields of the requested type. With fields of type int32, string and int32,
// asking for B_INT32_TYPE at index 1 gives the third field.
status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const {
  if (index < 0) return B_BAD_INDEX;
  int32 seen = 0;
  for (const Field& f : fFields) {
    if (type != B_ANY_TYPE && f.type != type) continue;
    if (seen++ == index) {
      if (nameFound) *nameFound = f.name.c_str();
      if (typeFound) *typeFound = f.type;
      if (countFound) *countFound = static_cast<int32>(f.items.size());
      return B_OK;
    }
  }
  // B_BAD_TYPE means that no field matched at all, which includes B_ANY_TYPE on an empty message;
  // B_BAD_INDEX means that some matched, but too few.
  return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const {
  const Field* f = FindField(name);
  if (!f) return B_NAME_NOT_FOUND;
  if (typeFound) *typeFound = f->type;
  if (countFound) *countFound = static_cast<int32>(f->items.size());
  return B_OK;
}

int32 BMessage::CountNames(type_code type) const {
  int32 n = 0;
  for (const Field& f : fFields) n += (type == B_ANY_TYPE || f.type == type);
  return n;
}

status_t BMessage::RemoveName(const char* name) {
  for (auto it = fFields.begin(); it != fFields.end(); ++it) {
    // A null name is compared as the empty string, which Add never stores, so it ends in
    // B_NAME_NOT_FOUND.
    if (it->name == (name ? name : "")) {
      // Erasing invalidates the iterator, so the loop must end here. Names are unique because Add
      // reuses an existing field.
      fFields.erase(it);
      return B_OK;
    }
  }
  return B_NAME_NOT_FOUND;
}

// Drops the fields only; the what code keeps its value.
status_t BMessage::MakeEmpty() {
  fFields.clear();
  return B_OK;
}
