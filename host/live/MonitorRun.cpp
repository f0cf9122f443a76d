#include "live/MonitorRun.h"

#include <algorithm>
#include <cstdio>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "live/LiveClock.h"
#include "live/MonitorChoice.h"
#include "live/PictureCut.h"

namespace umbra {

namespace {

bool same_layout(const std::vector<Monitor>& a, const std::vector<Monitor>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].SameArea(b[i])) return false;
  return true;
}

}  // namespace

MonitorRun::MonitorRun(MonitorRunSetup setup) : fSetup(std::move(setup)), fOrder(fSetup.modules.size()) {}

MonitorRun::~MonitorRun() { Finish(); }

int MonitorRun::Run() {
  if (TerminationSignals::Requested()) return 0;
  Apply(fSetup.desk->Monitors());
  if (fSlots.empty()) throw failure("no monitor to cover");
  bigtime_t lastLook = LiveClock::Now();
  // A layout that differs from the one covered, since when it has been as
  // it is: it is covered once it holds still, so that a flapping cable
  // restarts nothing until it settles.
  bool changing = false;
  bigtime_t changedAt = 0;
  std::vector<Monitor> pending;
  std::vector<int> ends;
  for (;;) {
    if (TerminationSignals::Requested()) break;
    // Input, a signal, a process's end and RandR's notices wake the wait;
    // only the layout's look now and then, its settling and the switches
    // are kept by the clock.
    bigtime_t now = LiveClock::Now();
    bigtime_t wait = std::max<bigtime_t>(0, lastLook + kLayoutPoll - now);
    if (changing) wait = std::min(wait, kChangingLook);
    if (fSetup.random)
      for (const auto& slot : fSlots) wait = std::min(wait, std::max<bigtime_t>(0, slot->switchAt - now));
    ends.clear();
    for (const auto& slot : fSlots)
      if (slot->child) ends.push_back(slot->child->EndFd());
    if (fSetup.letGoFd >= 0 && !fLetGo) ends.push_back(fSetup.letGoFd);
    DeskEvents events;
    fSetup.desk->Pump(wait, ends, &events);
    if (fSetup.letGoFd >= 0 && !fLetGo && fSetup.letGoAsked && fSetup.letGoAsked()) LetGo();
    if ((events.input && !fLetGo) || TerminationSignals::Requested()) break;
    now = LiveClock::Now();
    // RandR's notices say when; not every change sends one (monitors set
    // with xrandr --setmonitor do not), so the layout is read now and then
    // too, and at every turn while it changes.
    if (events.layout || changing || now - lastLook >= kLayoutPoll) {
      lastLook = now;
      const std::vector<Monitor> monitors = fSetup.desk->Monitors();
      if (!changing || events.layout || !same_layout(monitors, pending)) {
        changing = !same_layout(monitors, fSeen);
        changedAt = now;
        pending = monitors;
      } else if (now - changedAt >= kLayoutSettle) {
        changing = false;
        Apply(monitors);
      }
    }
    if (!Reap()) break;
    if (fSetup.random) {
      for (auto& slot : fSlots) {
        if (slot->switchAt > now) continue;
        const size_t next = Pick(*slot);
        if (fSetup.same) {
          // All of them together, to the same next one.
          for (auto& each : fSlots) Start(*each, next, now);
          break;
        }
        Start(*slot, next, now);
      }
    }
  }
  Finish();
  return fStatus;
}

void MonitorRun::Apply(const std::vector<Monitor>& monitors) {
  fSeen = monitors;
  std::vector<std::string> skipped;
  const std::vector<Monitor> covered = covered_monitors(monitors, fSetup.monitors, &skipped);
  for (const std::string& line : skipped)
    if (fSaid.insert(line).second) std::fprintf(stderr, "umbra: %s\n", line.c_str());
  // The monitors that went or changed: their windows go, their modules end.
  for (auto it = fSlots.begin(); it != fSlots.end();) {
    Slot& slot = **it;
    const bool stays = std::any_of(covered.begin(), covered.end(), [&](const Monitor& m) { return slot.monitor.SameArea(m); });
    if (stays) {
      ++it;
      continue;
    }
    fSetup.desk->Uncover(slot.window);
    Retire(std::move(slot.child), std::move(slot.piece));
    it = fSlots.erase(it);
  }
  const bigtime_t now = LiveClock::Now();
  for (const Monitor& m : covered) {
    if (std::any_of(fSlots.begin(), fSlots.end(), [&](const auto& s) { return s->monitor.SameArea(m); })) continue;
    auto slot = std::make_unique<Slot>();
    slot->monitor = m;
    slot->window = fSetup.desk->Cover(m, "Umbra: " + (fSetup.random ? std::string("random") : fSetup.modules[0].name));
    if (fSetup.desktop) {
      slot->piece = std::make_shared<PrivatePicture>(cut_picture(*fSetup.desktop, m.x, m.y, m.width, m.height));
    } else if (fSetup.screen) {
      if (!fScreen) fScreen = std::make_shared<PrivatePicture>(*fSetup.screen);
      slot->piece = fScreen;
    }
    Slot& made = *slot;
    fSlots.push_back(std::move(slot));
    Start(made, Pick(made), now);
  }
}

size_t MonitorRun::Pick(const Slot& slot) {
  if (!fSetup.random) return 0;
  std::vector<size_t> shown;
  for (const auto& other : fSlots) {
    if (other.get() == &slot || !other->child) continue;
    // With --same every monitor shows what the others do, until the switch.
    if (fSetup.same && slot.child == nullptr) return other->module;
    shown.push_back(other->module);
  }
  if (fSetup.same) return fOrder.Next();
  if (slot.child) shown.push_back(slot.module);  // not the same one again
  return fOrder.NextApartFrom(shown);
}

void MonitorRun::Start(Slot& slot, size_t module, bigtime_t now) {
  // The one before stops first: two must not draw into one window.
  if (slot.child) Retire(std::move(slot.child), slot.piece);
  const MonitorModule& m = fSetup.modules[module];
  std::vector<std::string> args = {"run", m.file};
  const std::vector<std::string> cover = fSetup.desk->CoverOptions(slot.window, slot.monitor);
  args.insert(args.end(), cover.begin(), cover.end());
  args.insert(args.end(), fSetup.childOptions.begin(), fSetup.childOptions.end());
  slot.module = module;
  slot.switchAt = fSetup.random ? now + fSetup.switchAfter : 0;
  fSetup.desk->Retitle(slot.window, "Umbra: " + m.name);
  if (fSetup.started) fSetup.started(m.name);
  slot.child = std::make_unique<ModuleChild>(args, slot.piece ? slot.piece->fd() : -1);
}

void MonitorRun::Retire(std::unique_ptr<ModuleChild> child, std::shared_ptr<PrivatePicture> piece) {
  if (!child) return;
  child->Stop();
  fRetired.push_back(Retired{std::move(child), std::move(piece)});
}

bool MonitorRun::Reap() {
  std::erase_if(fRetired, [](Retired& r) { return r.child->Ended(); });
  for (const auto& slot : fSlots) {
    if (!slot->child || !slot->child->Ended()) continue;
    // Ended on its own: its window went (a clean end), or the module failed
    // and the run ends with it. A module's run says itself what went wrong
    // (a crash in Draw is caught and told); a process killed outright
    // cannot, so this says it.
    if (slot->child->Status() != 0) {
      if (slot->child->Signaled())
        std::fprintf(stderr, "umbra: %s on monitor %s %s\n", fSetup.modules[slot->module].name.c_str(),
                     slot->monitor.name.c_str(), slot->child->EndingText().c_str());
      fStatus = 1;
    }
    return false;
  }
  return true;
}

void MonitorRun::LetGo() {
  fSetup.desk->Release();
  fLetGo = true;
  if (fSetup.letGo) fSetup.letGo();
}

void MonitorRun::Finish() {
  // The desktop comes back at once; the modules end behind it.
  for (const auto& slot : fSlots) {
    fSetup.desk->Uncover(slot->window);
    if (slot->child) {
      Retire(std::move(slot->child), std::move(slot->piece));
      fRetired.back().last = true;
    }
  }
  fSlots.clear();
  if (!fLetGo) LetGo();
  const bigtime_t until = LiveClock::Now() + kStopGrace;
  for (;;) {
    bool running = false;
    for (Retired& r : fRetired) {
      if (!r.child->Ended()) running = true;
      // A module's run that ends when asked says with status 1 that it
      // could not use the stored record (and has said which).
      else if (r.last && r.child->Status() == 1) fStatus = 1;
    }
    if (!running || LiveClock::Now() >= until) break;
    DeskEvents ignored;
    fSetup.desk->Pump(10000, {}, &ignored);
  }
  // The rest are killed as they are destroyed.
  fRetired.clear();
}

}  // namespace umbra
