#include "plugin/ModuleInstance.h"

#include <cstdlib>

#include "Trace.h"

namespace umbra {

ModuleInstance::ModuleInstance(const Plugin& plugin, BMessage record, std::optional<uint32> seed)
    : fPlugin(plugin), fScope(plugin.name()), fRecord(std::make_unique<BMessage>(std::move(record))) {
  if (trace::active()) trace::line("construct %s", plugin.name().c_str());
  fSaver = plugin.Instantiate(fRecord.get());
  if (seed) {
    if (trace::active()) trace::line("seed %u", static_cast<unsigned>(*seed));
    srandom(*seed);
  }
}

ModuleInstance::~ModuleInstance() {
  // A destructor cannot throw on; one that does ends the program (terminate)
  // and is reported as a crash.
  ModuleCall mark("its destructor");
  delete fSaver;
}

BMessage ModuleInstance::Save() const {
  BMessage record;
  call_module("SaveState", [&] { fSaver->SaveState(&record); });
  return record;
}

BMessage ModuleInstance::Info() const {
  BMessage info;
  call_module("SupplyInfo", [&] { fSaver->SupplyInfo(&info); });
  return info;
}

}  // namespace umbra
