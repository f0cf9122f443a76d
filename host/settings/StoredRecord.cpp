#include "settings/StoredRecord.h"

#include <algorithm>

namespace umbra {

void copy_field(const BMessage& from, const char* name, BMessage* to) {
  type_code type = 0;
  int32 count = 0;
  if (from.GetInfo(name, &type, &count) != B_OK) return;
  for (int32 i = 0; i < count; ++i) {
    const void* data = nullptr;
    ssize_t size = 0;
    if (from.FindData(name, type, i, &data, &size) == B_OK) to->AddData(name, type, data, size, true, 1);
  }
}

StoredRecord load_stored_record(const SettingsStore& store, const std::string& module) {
  StoredRecord result;
  SettingsStore::LoadResult loaded = store.Load(module);
  switch (loaded.status) {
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

std::vector<std::string> set_keys(const std::vector<std::string>& sets) {
  std::vector<std::string> keys;
  for (const std::string& s : sets) {
    const std::string key = s.substr(0, s.find_first_of(":="));
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  return keys;
}

bool store_run_record(const SettingsStore& store, const std::string& module, const BMessage& saved,
                      const std::vector<std::string>& setKeys, std::string* error) {
  return store.Update(
      module,
      [&](BMessage& stored) {
        BMessage next;
        const char* name = nullptr;
        type_code type = 0;
        for (int32 i = 0; saved.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
          const bool tried = std::find(setKeys.begin(), setKeys.end(), name) != setKeys.end();
          copy_field(tried ? stored : saved, name, &next);
        }
        stored = std::move(next);
      },
      error);
}

}  // namespace umbra
