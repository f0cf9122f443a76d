// A full-screen run: every monitor covered by a window of its own, each
// with its module in a process of its own (ModuleChild) that draws into
// that window at the monitor's size and refresh rate, on its own tick
// schedule. Input anywhere ends them all at once; monitors added, removed
// or resized get their processes started anew on the new layout while the
// others go on; a random run switches each monitor's module on its own.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Canvas.h"
#include "live/ModuleChild.h"
#include "live/ModuleOrder.h"
#include "live/Monitor.h"
#include "live/MonitorDesk.h"
#include "live/PrivatePicture.h"
#include "live/RealTimeRun.h"

namespace umbra {

struct MonitorModule {
  std::string name;
  std::string file;  // the plug-in, as the module's process loads it
};

struct MonitorRunSetup {
  MonitorDesk* desk = nullptr;
  // The monitors to cover, by name; every one when empty.
  std::vector<std::string> monitors;
  // One, or the randomizable ones of a random run.
  std::vector<MonitorModule> modules;
  bool random = false;
  bool same = false;           // a random run shows one module on every monitor
  bigtime_t switchAfter = 0;   // µs each module of a random run runs
  // The module process's options after `run FILE` and the desk's CoverOptions.
  std::vector<std::string> childOptions;
  // The whole screen as captured before the windows appeared, cut per
  // monitor; when null, `screen` (the --screen picture) is every
  // monitor's, fitted to it; when that is null too, the built-in picture.
  const Canvas* desktop = nullptr;
  const Canvas* screen = nullptr;
  // Told as each module starts (a random run says so).
  std::function<void(const std::string& module)> started;
  // Readable when whoever started the run may ask it to let go of the
  // keyboard and the pointer; `letGoAsked` then reads the request (true
  // when it is one). Let go, the run takes them no more and ends on input
  // no more: the screen is being handed to another program. -1 for none.
  int letGoFd = -1;
  std::function<bool()> letGoAsked;
  // Told once the run holds neither keyboard nor pointer any more: asked,
  // or as it ends.
  std::function<void()> letGo;
};

class MonitorRun {
 public:
  explicit MonitorRun(MonitorRunSetup setup);
  // Every window and process gone.
  ~MonitorRun();
  MonitorRun(const MonitorRun&) = delete;
  MonitorRun& operator=(const MonitorRun&) = delete;

  // Until input, a termination signal, or a module's process failing on
  // its own (status 1; the module's run has said why in one line, or this
  // says how it ended). Returns the exit status.
  int Run();

  // A layout that stays the same this long is the one covered: a window's
  // size settles as long.
  static constexpr bigtime_t kLayoutSettle = RealTimeRun::kResizeSettle;
  // How often the monitors are read even without a notice of a change.
  static constexpr bigtime_t kLayoutPoll = 500000;
  // How often the monitors are read while they change, to see them settle.
  static constexpr bigtime_t kChangingLook = 50000;
  // How long the modules' processes have to end before they are killed.
  static constexpr bigtime_t kStopGrace = 2000000;

 private:
  struct Slot {
    Monitor monitor;
    unsigned long window = 0;
    std::unique_ptr<ModuleChild> child;
    std::shared_ptr<PrivatePicture> piece;
    size_t module = 0;
    bigtime_t switchAt = 0;
  };
  struct Retired {
    std::unique_ptr<ModuleChild> child;
    std::shared_ptr<PrivatePicture> piece;  // until it has read it
    bool last = false;                      // stopped as the run ended
  };

  void Apply(const std::vector<Monitor>& monitors);
  void Start(Slot& slot, size_t module, bigtime_t now);
  size_t Pick(const Slot& slot);
  void Retire(std::unique_ptr<ModuleChild> child, std::shared_ptr<PrivatePicture> piece);
  // False when a module's process ended on its own.
  bool Reap();
  void Finish();
  void LetGo();

  MonitorRunSetup fSetup;
  std::vector<std::unique_ptr<Slot>> fSlots;
  std::vector<Retired> fRetired;
  std::vector<Monitor> fSeen;   // the layout last read
  std::set<std::string> fSaid;  // the skipped monitors' lines printed already
  std::shared_ptr<PrivatePicture> fScreen;  // `screen`, written once for all
  ModuleOrder fOrder;
  int fStatus = 0;
  bool fLetGo = false;
};

}  // namespace umbra
