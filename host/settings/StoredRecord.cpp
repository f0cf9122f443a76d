/*
 * Moves saved settings between the store and messages: one function turns a load's outcome into a
 * record with a verdict, the other copies a single field value by value.
 */
#include "settings/StoredRecord.h"

namespace umbra {

void copy_field(const BMessage& from, const char* name, BMessage* to) {
  type_code type = 0;
  int32 count = 0;
  if (from.GetInfo(name, &type, &count) != B_OK) return;
  for (int32 i = 0; i < count; ++i) {
    const void* data = nullptr;
    ssize_t size = 0;
    // AddData appends, so values already in `to` under this name stay in front.
    if (from.FindData(name, type, i, &data, &size) == B_OK) to->AddData(name, type, data, size, true, 1);
  }
}

StoredRecord load_stored_record(const SettingsStore& store, const std::string& module) {
  StoredRecord result;
  SettingsStore::LoadResult loaded = store.Load(module);
  switch (loaded.status) {
    // No file is not a failure: the record stays empty and `keep` true.
    case SettingsStore::Status::kMissing:
      break;
    case SettingsStore::Status::kLoaded:
      result.record = std::move(loaded.record);
      break;
    case SettingsStore::Status::kInvalid:
    case SettingsStore::Status::kError:
      result.keep = false;
      result.problem = loaded.error;
      break;
  }
  return result;
}

}  // namespace umbra
