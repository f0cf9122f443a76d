#include "settings/StoredRecord.h"

namespace umbra {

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

}  // namespace umbra
