// One module object, from the factory call to its deletion.
//
// A live run keeps one instance across several runs on changing views; the
// offline commands use one per run.
#pragma once

#include <memory>
#include <optional>

#include "Message.h"
#include "ScreenSaver.h"
#include "plugin/Plugin.h"
#include "run/ModuleCall.h"

namespace umbra {

class ModuleInstance {
 public:
  // Logs "construct <name>" and calls the factory with the record, which the
  // instance keeps alive as the module's settings. With a seed, the host
  // then calls srandom(seed) before anything else and logs "seed <S>".
  // While the instance lives, calls into the module are told by its name
  // (see run/ModuleCall.h).
  ModuleInstance(const Plugin& plugin, BMessage record, std::optional<uint32> seed = std::nullopt);
  ~ModuleInstance();
  ModuleInstance(const ModuleInstance&) = delete;
  ModuleInstance& operator=(const ModuleInstance&) = delete;

  BScreenSaver& saver() { return *fSaver; }
  const Plugin& plugin() const { return fPlugin; }

  // What SaveState writes into a new, empty record.
  BMessage Save() const;
  // What SupplyInfo writes into a new, empty record.
  BMessage Info() const;

 private:
  const Plugin& fPlugin;
  ModuleScope fScope;  // before the module's object, after it on the way out
  std::unique_ptr<BMessage> fRecord;
  BScreenSaver* fSaver = nullptr;
};

}  // namespace umbra
