#include "RunRecord.h"

#include "ModuleInstance.h"
#include "SettingArgument.h"
#include "TraceMute.h"

namespace umbra {

BMessage default_record(const Plugin& plugin) {
  TraceMute mute;
  ModuleInstance instance(plugin, BMessage());
  return instance.Save();
}

BMessage build_run_record(const Plugin& plugin, RecordBase base, const BMessage& defaults,
                          const std::vector<std::string>& sets) {
  BMessage record;
  (void)base;  // the stored record joins here once the settings store is in use
  apply_settings(sets, defaults, plugin.name(), &record);
  return record;
}

}  // namespace umbra
