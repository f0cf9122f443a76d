#include "plugin/ModuleInstance.h"

#include <cstdlib>

#include "Trace.h"

namespace umbra {

ModuleInstance::ModuleInstance(const Plugin& plugin, BMessage record, std::optional<uint32> seed)
    : fPlugin(plugin), fRecord(std::make_unique<BMessage>(std::move(record))) {
  if (trace::active()) trace::line("construct %s", plugin.name().c_str());
  fSaver = plugin.Instantiate(fRecord.get());
  if (seed) {
    if (trace::active()) trace::line("seed %u", static_cast<unsigned>(*seed));
    srandom(*seed);
  }
}

ModuleInstance::~ModuleInstance() { delete fSaver; }

BMessage ModuleInstance::Save() const {
  BMessage record;
  fSaver->SaveState(&record);
  return record;
}

BMessage ModuleInstance::Info() const {
  BMessage info;
  fSaver->SupplyInfo(&info);
  return info;
}

}  // namespace umbra
