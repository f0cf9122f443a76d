#include "saver/SaverService.h"

#include <glib-unix.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/HostError.h"
#include "live/drivers/LiveDrivers.h"
#include "plugin/ModuleLookup.h"

namespace umbra {

namespace {

// A process that ends without a frame or after its input: below this much
// idle time the session was touched, and the end was the person's doing.
constexpr int64_t kRecentInputMillis = 2000;
// A random run that fails this often in one activation gives way to black.
constexpr int kRandomAttempts = 3;

// g_timeout_add takes an unsigned 32-bit count: a negative time becomes 0, and one beyond about 49
// days is capped instead of wrapping round to a short one.
guint millis_timer(Millis ms, GSourceFunc callback, gpointer self) {
  return g_timeout_add(static_cast<guint>(std::clamp<Millis>(ms, 0, G_MAXUINT)), callback, self);
}

// The id is zeroed, so this can be called for a timer that is not set. One-shot callbacks zero
// their own id for the same reason: a finished source must not be removed again.
void remove_source(guint* source) {
  if (*source != 0) g_source_remove(*source);
  *source = 0;
}

// The X connection as a source of the main loop: data on its socket, and
// events Xlib has read already while it waited for a reply.
struct XSource {
  GSource base;
  SaverSession* x;
  gpointer tag;
};

gboolean x_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<XSource*>(source)->x->Queued();
}

gboolean x_check(GSource* source) {
  auto* s = reinterpret_cast<XSource*>(source);
  return g_source_query_unix_fd(source, s->tag) != 0 || s->x->Queued();
}

gboolean x_dispatch(GSource* source, GSourceFunc callback, gpointer data) {
  auto* s = reinterpret_cast<XSource*>(source);
  const auto handler = reinterpret_cast<GUnixFDSourceFunc>(reinterpret_cast<void (*)()>(callback));
  return handler(s->x->fd(), g_source_query_unix_fd(source, s->tag), data);
}

GSourceFuncs kXSourceFuncs = {x_prepare, x_check, x_dispatch, nullptr, nullptr, nullptr};

guint add_x_source(SaverSession* x, GUnixFDSourceFunc handler, gpointer data) {
  GSource* source = g_source_new(&kXSourceFuncs, sizeof(XSource));
  auto* s = reinterpret_cast<XSource*>(source);
  s->x = x;
  s->tag = g_source_add_unix_fd(source, x->fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(handler)), data, nullptr);
  const guint id = g_source_attach(source, nullptr);
  g_source_unref(source);
  return id;
}

}  // namespace

SaverService::SaverService(std::filesystem::path configDir) : fConfigDir(std::move(configDir)) {
  const std::unique_ptr<LiveBackend> backend = open_live_backend(LiveNeed::kSaverSession);
  const std::string display = std::string_view(backend->Name()) == "wayland" ? "Wayland compositor" : "X server";
  fX = backend->OpenSaverSession([this, display] {
    // The session is over: the modules' process goes the clean way too.
    if (fChild && fChild->Running()) ::kill(fChild->pid(), SIGTERM);
    for (const auto& p : fStopping)
      if (p->Running()) ::kill(p->pid(), SIGTERM);
    std::fprintf(stderr, "umbra: the %s went away; the saver ends\n", display.c_str());
    std::fflush(stderr);
  });
  fBus = std::make_unique<SaverBus>(*this, fX->IdleHonoursInhibitors());
  std::error_code ec;
  std::filesystem::create_directories(fConfigDir, ec);
  LoadSettings();
  fLastActivity = g_get_monotonic_time();
}

SaverService::~SaverService() {
  for (guint* s : {&fWake, &fWatch, &fBlankTimer, &fLockTimer, &fCycleTimer, &fLockerLate, &fHandOverLate, &fProbe})
    remove_source(s);
  for (guint s : fSources) g_source_remove(s);
  // A locker goes on without the saver: the screen stays locked.
  if (fLocker && fLocker->Running()) fLocker->Leave();
  fLocker.reset();
  fChild.reset();
  fStopping.clear();
  if (fMonitor) g_object_unref(fMonitor);
  fBus.reset();
  fX.reset();
  if (fLoop) g_main_loop_unref(fLoop);
}

void SaverService::Report(const std::string& line) {
  std::fprintf(stderr, "umbra: %s\n", line.c_str());
  std::fflush(stderr);
}

void SaverService::LoadSettings() {
  SaverSettingsFile file = load_saver_settings(fConfigDir);
  const std::string text = format_saver_settings(file.settings);
  // Told once: a file being written, or the same file read again, says
  // nothing new.
  if (file.problems != fSettingsProblems)
    for (const std::string& problem : file.problems) Report(problem);
  fSettingsProblems = file.problems;
  // Names that name no plug-in are left out; none left means every
  // randomizable module.
  std::vector<std::string> found;
  for (const std::string& name : file.settings.modules) {
    try {
      find_module(name);
      found.push_back(name);
    } catch (const HostError&) {
      Report("saver setting modules: no module named " + name + " (left out; looked in: " + module_folders_text() +
             ")");
    }
  }
  if (found.empty() && !file.settings.modules.empty()) Report("saver setting modules: none found; every randomizable module is shown");
  file.settings.modules = found;
  // Looked at again here: the service's PATH may not be the shell's that
  // set it. A locker chosen is looked for even when lock_after is never:
  // --lock and the desktop's Lock call use it.
  if (file.settings.lockAfter > 0 || file.settings.lockCommand != SaverSettings().lockCommand) {
    const std::string problem = Locker::CommandProblem(file.settings.lockCommand);
    if (!problem.empty())
      Report("saver setting lock_command \"" + file.settings.lockCommand + "\": " + problem +
             "; the screen will not be locked");
  }
  fSettings = file.settings;
  if (text != fSettingsText) {
    // The server's clock is the session's: set from the file, and again at
    // each change of it, which also ends what `xset s` said meanwhile.
    if (SessionSaver* own = fX->OwnSaver()) own->SetTimes(fSettings.timeout, fSettings.cycle);
    fServerHold = ServerHold::kNone;
  }
  fSettingsText = text;
}

void SaverService::OnSettingsChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  // Neither event means new content.
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT) return;
  const std::string before = s->fSettingsText;
  s->LoadSettings();
  // One save can raise several events and so several reads; only a read that changed the text is
  // printed.
  if (s->fSettingsText != before) {
    std::printf("settings read again: timeout %s, modules %s\n", format_duration(s->fSettings.timeout).c_str(),
                saver_setting_text(s->fSettings, "modules").c_str());
    std::fflush(stdout);
  }
  // A new timeout takes effect at once while waiting. An active saver is left as it is: its blank
  // and lock timers keep their times, and new modules come in at the next StartModules.
  s->Rearm();
}

int SaverService::Run() {
  fLoop = g_main_loop_new(nullptr, FALSE);
  fSources.push_back(add_x_source(fX.get(), OnXEvents, this));
  fSources.push_back(g_unix_signal_add(SIGTERM, OnSignal<SIGTERM>, this));
  fSources.push_back(g_unix_signal_add(SIGINT, OnSignal<SIGINT>, this));
  fSources.push_back(g_unix_signal_add(SIGHUP, OnSignal<SIGHUP>, this));
  GFile* file = g_file_new_for_path(saver_settings_path(fConfigDir).c_str());
  fMonitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
  g_object_unref(file);
  if (fMonitor) g_signal_connect(fMonitor, "changed", G_CALLBACK(OnSettingsChanged), this);

  std::printf("waiting: timeout %s, modules %s\n", format_duration(fSettings.timeout).c_str(),
              saver_setting_text(fSettings, "modules").c_str());
  std::fflush(stdout);
  Rearm();
  g_main_loop_run(fLoop);

  // The clean end: the module stops and its settings are stored.
  if (fActive) {
    for (guint* s : {&fWatch, &fBlankTimer, &fLockTimer, &fCycleTimer}) remove_source(s);
    if (fChild) {
      fChild->Stop();
      fStopping.push_back(std::move(fChild));
    }
  }
  while (!fStopping.empty()) g_main_context_iteration(nullptr, TRUE);
  fX->HideCover();
  fX->MonitorsOn();
  if (fActive) fBus->EmitActiveChanged(false);
  // As a shell reports a program the signal ended, so that a session's
  // end is told from --exit (the user unit counts both as success).
  return fSignal != 0 ? 128 + fSignal : 0;
}

// The smaller of two idle times. X counts only real input, while fLastActivity also moves on bus
// activity and at the end of inhibitions: 600000 ms from the server and an inhibition that ended
// 20 s ago give 20000.
gint64 SaverService::EffectiveIdleMillis() {
  const int64_t server = fX->IdleMillis();
  const int64_t ours = (g_get_monotonic_time() - fLastActivity) / 1000;
  return std::min(server, ours);
}

void SaverService::Rearm() {
  remove_source(&fWake);
  if (fActive || fQuit) return;
  fX->SetIdleTimeout(fSettings.timeout);
  if (!fBus->inhibitions().Empty()) return;  // looked at again when they change
  LookAtServer();
  const int serverSeconds = fX->OwnSaver() ? fX->OwnSaver()->SetSeconds() : 0;
  if (serverSeconds > 0) {
    // The server's timer activates (its notify); a look a little after it
    // should have finds what holds it off.
    const Millis wait = static_cast<Millis>(serverSeconds) * 1000 - EffectiveIdleMillis() + 1500;
    if (wait > 0) fWake = millis_timer(wait, OnWake, this);
    return;
  }
  // A timeout longer than the server keeps: the service's own clock.
  const gint64 idle = EffectiveIdleMillis();
  Millis wait = fSettings.timeout - idle;
  if (wait <= 0) {
    if (fLogind.IdleInhibited()) {
      // logind says nothing when its inhibitors go: looked at again a
      // timeout later.
      wait = fSettings.timeout;
    } else {
      Activate();
      return;
    }
  }
  // A little late rather than early, so that one wake does it.
  fWake = millis_timer(wait + 5, OnWake, this);
}

void SaverService::LookAtServer() {
  if (fX->OwnSaver() == nullptr) return;
  SessionSaver& server = *fX->OwnSaver();
  const SessionSaver::State state = server.Look();
  ServerHold hold = ServerHold::kNone;
  if (state.timeoutSeconds != 0 && state.timeoutSeconds != server.SetSeconds()) {
    server.Adopt(state.timeoutSeconds);
    std::printf("timeout %ds for this session, as the X server's screen saver was set (xset s)\n",
                state.timeoutSeconds);
    std::fflush(stdout);
  } else if (state.timeoutSeconds == 0 && server.SetSeconds() > 0) {
    hold = ServerHold::kOff;
  } else if (state.overdue && !server.Suspended() && !fActive) {
    hold = ServerHold::kSuspended;
  }
  if (hold == fServerHold) return;
  fServerHold = hold;
  fServerHeldSince = g_get_monotonic_time();
  if (hold == ServerHold::kNone) return;
  std::printf("held off by the X server: %s\n", ServerHoldText().c_str());
  std::fflush(stdout);
}

std::string SaverService::ServerHoldText() const {
  if (fServerHold == ServerHold::kOff) return "its screen saver is off (xset s off) until a timeout is set again";
  if (fServerHold == ServerHold::kSuspended) return "a program suspends its screen saver (XScreenSaverSuspend)";
  return "";
}

void SaverService::OnServerNotify(const SessionSaver::Notify& notify) {
  if (notify.on) {
    if (fActive) return;
    LookAtServer();
    if (!notify.forced) {
      // Its timer: the session is idle, unless something holds it off.
      if (!fBus->inhibitions().Empty() || fLogind.IdleInhibited()) {
        // Its timer starts again: logind says nothing when its
        // inhibitors go, so it is asked again a timeout later.
        fX->OwnSaver()->ForceOff();
        return;
      }
    } else {
      std::printf("activated by a program of the X server (xset s activate)\n");
      std::fflush(stdout);
    }
    fServerHold = ServerHold::kNone;
    Activate();
    return;
  }
  if (!fActive) return;
  if (notify.forced && !Locking()) {
    std::printf("reset by a program of the X server (xset s reset)\n");
    std::fflush(stdout);
    Deactivate();
    return;
  }
  // Input the server saw: whether it ends the show is the service's own
  // judgment (a pointer's jitter does not; nothing does while a lock
  // starts). The server's saver stays on meanwhile, so that a reset is
  // still heard.
  fX->OwnSaver()->ForceOn();
}

gboolean SaverService::OnWake(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  s->fWake = 0;
  s->Rearm();
  return G_SOURCE_REMOVE;
}

void SaverService::InhibitionsChanged() {
  // The server's timer is held off with them.
  if (SessionSaver* own = fX->OwnSaver()) own->Suspend(!fBus->inhibitions().Empty());
  // The end of an inhibition counts as input: the show or call that held
  // the saver off has just ended, and the timeout starts from there.
  if (fBus->inhibitions().Empty()) {
    fLastActivity = g_get_monotonic_time();
    if (SessionSaver* own = fX->OwnSaver(); own && !fActive) own->ForceOff();
  }
  Rearm();
}

void SaverService::Activate() {
  if (fActive) return;
  remove_source(&fWake);
  fActive = true;
  fActiveSince = g_get_monotonic_time();
  // The server's saver on with ours (it hides nothing), so that a program
  // that resets it ends the show.
  if (SessionSaver* own = fX->OwnSaver()) own->ForceOn();
  fFailed.clear();
  fRandomFailures = 0;
  fBlack = false;
  std::printf("active\n");
  std::fflush(stdout);
  fBus->EmitActiveChanged(true);
  fX->WatchInput(true);
  StartModules(true);
  if (fSettings.blankAfter > 0) fBlankTimer = millis_timer(fSettings.blankAfter, OnBlank, this);
  if (fSettings.lockAfter > 0) fLockTimer = millis_timer(fSettings.lockAfter, OnLockDue, this);
  fWatch = g_timeout_add_seconds(1, OnWatch, this);
}

void SaverService::ActivateCover() {
  if (fActive) return;
  remove_source(&fWake);
  fActive = true;
  fActiveSince = g_get_monotonic_time();
  std::printf("active\n");
  std::fflush(stdout);
  fBus->EmitActiveChanged(true);
  fX->WatchInput(true);
  ShowBlack();
}

void SaverService::Deactivate() {
  if (!fActive) return;
  EndLock();
  for (guint* s : {&fWatch, &fBlankTimer, &fLockTimer, &fCycleTimer}) remove_source(s);
  if (fChild) {
    fChild->Stop(3000, kLetGoMillis);
    fStopping.push_back(std::move(fChild));
  }
  fX->WatchInput(false);
  fX->HideCover();
  fX->MonitorsOn();
  fActive = false;
  fBlack = false;
  fLastActivity = g_get_monotonic_time();
  // Off, which also starts its timer again.
  if (SessionSaver* own = fX->OwnSaver()) own->ForceOff();
  std::printf("waiting\n");
  std::fflush(stdout);
  fBus->EmitActiveChanged(false);
  Rearm();
}

// fChild must be empty here, since assigning over a running process would kill it. An empty module
// list means one random run that switches by itself; otherwise one listed module is started and
// fCycleTimer brings the next.
void SaverService::StartModules(bool fadeIn) {
  remove_source(&fCycleTimer);
  char fade[32];
  // The option takes seconds: a fade of 1500 ms becomes "1.5".
  std::snprintf(fade, sizeof fade, "%g", fadeIn ? static_cast<double>(fSettings.fade) / 1000 : 0.0);
  std::vector<std::string> args = {"--fullscreen", "--fade", fade};
  std::string module;
  if (fSettings.modules.empty()) {
    if (fRandomFailures >= kRandomAttempts) {
      ShowBlack();
      return;
    }
    // The run switches by itself, without the desktop showing in between.
    const Millis cycle = fSettings.cycle > 0 ? std::max<Millis>(fSettings.cycle, 1000) : 1000000000;
    // Whole seconds, 90000 ms giving "90". Anything shorter than a second is raised to 1000 first,
    // since the division would make it 0. A cycle of 0 means no switching, written as 1000000 s,
    // more than 11 days.
    args.insert(args.end(), {"--random", "--switch-after", std::to_string(cycle / 1000)});
  } else {
    const size_t count = fSettings.modules.size();
    for (size_t i = 0; i < count && module.empty(); ++i) {
      // Goes round the list from fNext and skips what failed. With a, b and c, fNext at 1 and b
      // failed, i = 0 skips b, i = 1 takes c, and fNext becomes (1 + 1 + 1) % 3 = 0, so a is next.
      const std::string& candidate = fSettings.modules[(fNext + i) % count];
      if (std::find(fFailed.begin(), fFailed.end(), candidate) == fFailed.end()) {
        module = candidate;
        fNext = (fNext + i + 1) % count;
      }
    }
    if (module.empty()) {
      ShowBlack();
      return;
    }
    args.push_back(module);
    // The settings may have been read again with a shorter list since the failures were noted; min
    // keeps the unsigned difference from wrapping. With a single usable module there is nothing to
    // switch to, so no timer is set.
    const size_t usable = count - std::min(count, fFailed.size());
    if (fSettings.cycle > 0 && usable > 1) fCycleTimer = millis_timer(fSettings.cycle, OnCycleDue, this);
  }
  try {
    fChild = std::make_unique<ModuleProcess>(args, [this](const ModuleProcess::Ending& e) { OnModuleEnd(e); });
  } catch (const HostError& e) {
    Report(e.what());
    ShowBlack();
    return;
  }
  // Empty for a random run; the other methods tell the two kinds of run apart by this.
  fChildModule = module;
  fBlack = false;
  // A cover that hid the switch goes once the new module shows.
  fChild->OnFirstBeat([this] {
    // The process may have been told to stop for the black screen before its first beat; a beat
    // that still arrives must not lift the cover.
    if (!fBlack) fX->HideCover();
  });
}

void SaverService::ShowBlack() {
  remove_source(&fCycleTimer);
  if (fChild) {
    fChild->Stop();
    fStopping.push_back(std::move(fChild));
  }
  // The saver stays active under the black cover. Showing goes by this flag, and OnXEvents ends
  // the saver on input while the cover is up.
  fBlack = true;
  fX->ShowCover();
}

void SaverService::OnModuleEnd(const ModuleProcess::Ending& ending) {
  // One we asked to end: it is done with.
  for (auto it = fStopping.begin(); it != fStopping.end(); ++it) {
    if (!(*it)->Running()) {
      fStopping.erase(it);
      if (fQuit && fStopping.empty() && !fChild) g_main_context_wakeup(nullptr);
      return;
    }
  }
  if (!fChild || fChild->Running()) return;
  const std::unique_ptr<ModuleProcess> ended = std::move(fChild);
  // While locking the cover stays, and nothing takes the modules' place:
  // a new run would take the keyboard from the locker. A run that ended
  // before it let go holds nothing any more.
  if (fLock != LockStage::None) {
    fX->ShowCover();
    if (fLock == LockStage::Handing) StartLocker();
    return;
  }
  const std::string module = !fChildModule.empty() ? fChildModule
                             : !ended->module().empty() ? ended->module()
                                                        : "the random run";
  const int64_t idle = fX->IdleMillis();
  const int64_t ran = (g_get_monotonic_time() - ended->started()) / 1000;
  const bool touched = idle < kRecentInputMillis && idle < ran;
  if (!ending.signaled && (ending.code == 0 || touched)) {
    // Ended by input, as a full-screen run is.
    Deactivate();
    return;
  }
  if (touched) {
    Report(module + " " + ending.Text());
    Deactivate();
    return;
  }
  if (fChildModule.empty()) ++fRandomFailures;
  else fFailed.push_back(fChildModule);
  const bool more = fChildModule.empty() ? fRandomFailures < kRandomAttempts
                                         : fFailed.size() < fSettings.modules.size();
  Report(module + " " + ending.Text() + "; " + (more ? "the next module takes its place" : "a black screen takes its place"));
  // No desktop between the two.
  fX->ShowCover();
  StartModules();
}

void SaverService::Watch() {
  if (!fChild || !fChild->Running() || fLock != LockStage::None) return;
  const gint64 now = g_get_monotonic_time();
  const bool drawn = fChild->lastBeat() != 0;
  const gint64 since = drawn ? fChild->lastBeat() : fChild->started();
  if (now - since <= (drawn ? kHangMicros : kFirstFrameMicros)) return;
  const std::string module = !fChildModule.empty() ? fChildModule
                             : !fChild->module().empty() ? fChild->module()
                                                         : "the random run";
  if (fChildModule.empty()) ++fRandomFailures;
  else fFailed.push_back(fChildModule);
  const bool more = fChildModule.empty() ? fRandomFailures < kRandomAttempts
                                         : fFailed.size() < fSettings.modules.size();
  Report(module + " showed no frame for " + std::to_string((now - since) / 1000000) + " s and was ended; " +
         (more ? "the next module takes its place" : "a black screen takes its place"));
  fChild->Kill();
  fStopping.push_back(std::move(fChild));
  fX->ShowCover();
  StartModules();
}

gboolean SaverService::OnWatch(gpointer self) {
  static_cast<SaverService*>(self)->Watch();
  return G_SOURCE_CONTINUE;
}

gboolean SaverService::OnBlank(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  s->fBlankTimer = 0;
  // The module is stopped and the cover up before the monitors go off, so nothing draws on for a
  // dark screen. OnWatch keeps ticking but finds no fChild.
  s->ShowBlack();
  s->fX->MonitorsOff();
  std::printf("black screen\n");
  std::fflush(stdout);
  return G_SOURCE_REMOVE;
}

gboolean SaverService::OnLockDue(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  s->fLockTimer = 0;
  s->BeginLock();
  return G_SOURCE_REMOVE;
}

gboolean SaverService::OnCycleDue(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  s->fCycleTimer = 0;
  s->Cycle();
  return G_SOURCE_REMOVE;
}

void SaverService::Cycle() {
  if (!fActive || fLock != LockStage::None) return;
  // The black cover hides the desktop while one module gives way to the next.
  fX->ShowCover();
  if (fChild) {
    fChild->Stop();
    fStopping.push_back(std::move(fChild));
  }
  if (fChildModule.empty() && fSettings.modules.empty()) fRandomFailures = 0;
  StartModules();
}

void SaverService::BeginLock() {
  // One lock at a time: starting, or the screen held already.
  if (Locking()) return;
  // As the desktops' own savers do: the cover first, then the lock.
  if (!fActive) ActivateCover();
  if (fLock == LockStage::GaveUp) fX->ShowMessage("");
  fLock = LockStage::Handing;
  for (guint* s : {&fCycleTimer, &fLockTimer}) remove_source(s);
  fX->WatchWindows(true);
  // Keys typed from now on reach the cover, not the desktop below.
  fX->FocusCover();
  if (fChild && fChild->Running() && !fChild->LetGo()) {
    fHandOverLate = millis_timer(kHandOverMillis, OnHandOverLate, this);
    fChild->AskToLetGo([this] {
      if (fLock == LockStage::Handing) StartLocker();
    });
    return;
  }
  StartLocker();
}

gboolean SaverService::OnHandOverLate(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  s->fHandOverLate = 0;
  // A run that cannot let go is ended; its end starts the locker.
  if (s->fLock != LockStage::Handing) return G_SOURCE_REMOVE;
  if (s->fChild) {
    s->Report("the modules' process did not let go of the keyboard and the pointer within " +
              std::to_string(kHandOverMillis / 1000) + " s; it was ended");
    s->fChild->Kill();
  } else {
    s->StartLocker();
  }
  return G_SOURCE_REMOVE;
}

void SaverService::StartLocker() {
  remove_source(&fHandOverLate);
  fLock = LockStage::Starting;
  // Nothing held any more: the locker's grab succeeds at its first try.
  fX->ReleaseGrabs();
  // Where the locker's surfaces cannot be seen (Wayland), the cover is
  // beneath them before they are made.
  if (!fX->SeesOtherWindows()) {
    fX->ShowCover();
    fX->LowerCover();
  }
  const std::string command = fSettings.lockCommand;
  try {
    fLocker = std::make_unique<Locker>(command, [this](const ModuleProcess::Ending& e) { OnLockerEnd(e); });
  } catch (const HostError& e) {
    LockerFailed(e.what());
    return;
  }
  fLockerName = fLocker->name();
  fLockerPid = fLocker->pid();
  std::printf("lock_command started: %s\n", command.c_str());
  std::fflush(stdout);
  remove_source(&fLockerLate);
  if (!fX->SeesOtherWindows()) {
    // Nobody sees the locker take the screen here (Wayland): it holds it
    // from its start until it ends; the modules stop, nothing is made
    // above it meanwhile, and input does not end the cover.
    fLock = LockStage::Held;
    if (fChild) {
      fChild->Stop();
      fStopping.push_back(std::move(fChild));
    }
    fBlack = true;
    return;
  }
  fLockerLate = millis_timer(kLockerShowMillis, OnLockerLate, this);
  if (fProbe == 0) fProbe = g_timeout_add(250, OnProbe, this);
  // A locker of the session's that was there already.
  CheckTakeOver();
}

void SaverService::CheckTakeOver() {
  if (fLock == LockStage::Held && !fLocker && fX->WindowOverCover() == 0) {
    // A locker that forked: its window has gone, the screen is unlocked.
    Deactivate();
    return;
  }
  // Probed only once a window is over the cover, and let go at once.
  if (fLock != LockStage::Starting || fX->WindowOverCover() == 0 || !fX->KeyboardHeldElsewhere()) return;
  fLock = LockStage::Held;
  remove_source(&fLockerLate);
  remove_source(&fProbe);
  // Only now the modules stop, under the locker.
  if (fChild) {
    fChild->Stop();
    fStopping.push_back(std::move(fChild));
  }
  fBlack = true;
  std::printf("locked\n");
  std::fflush(stdout);
}

gboolean SaverService::OnProbe(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  if (s->fLock != LockStage::Starting) {
    s->fProbe = 0;
    return G_SOURCE_REMOVE;
  }
  s->CheckTakeOver();
  return G_SOURCE_CONTINUE;
}

gboolean SaverService::OnLockerLate(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  s->fLockerLate = 0;
  if (s->fLock != LockStage::Starting) return G_SOURCE_REMOVE;
  const std::string why = "lock_command \"" + s->fSettings.lockCommand + "\" neither showed itself nor ended within " +
                          std::to_string(kLockerShowMillis / 1000) + " s; it was ended and counted as failed";
  if (s->fLocker && s->fLocker->Running()) {
    // Its end counts it.
    s->Report(why);
    s->fLocker->End();
  } else {
    // It returned at once, and nothing took the screen since.
    s->LockerFailed(why);
  }
  return G_SOURCE_REMOVE;
}

void SaverService::OnLockerEnd(const ModuleProcess::Ending& ending) {
  const std::unique_ptr<Locker> ended = std::move(fLocker);
  const bool clean = !ending.signaled && ending.code == 0;
  if ((fLock == LockStage::Starting || fLock == LockStage::Held) && clean && !ending.requested &&
      g_get_monotonic_time() - ended->started() < kAtOnceMicros) {
    // A locker that forks (before or after it took the screen), or hands
    // over to the session's own: what takes the screen is recognised the
    // same way, until the deadline, and its window's end is the unlock.
    fLockerPid = 0;
    const std::string program = ended->name();
    if (program != "loginctl" && program != "dm-tool") Report("the locker returned at once; if it forks, tell it not to");
    CheckTakeOver();
    return;
  }
  if (fLock == LockStage::Starting || fLock == LockStage::Held) {
    if (clean && !ending.requested) {
      // Unlocked: back to waiting, and the idle time counts from now.
      Deactivate();
      return;
    }
    LockerFailed("lock_command \"" + fSettings.lockCommand + "\" " + ending.Text());
  }
}

void SaverService::LockerFailed(const std::string& why) {
  if (fLock != LockStage::Starting && fLock != LockStage::Held) return;
  const gint64 now = g_get_monotonic_time();
  std::erase_if(fLockerFailures, [now](gint64 at) { return now - at > kFailureWindowMicros; });
  fLockerFailures.push_back(now);
  remove_source(&fLockerLate);
  if (fLockerFailures.size() < kLockerAttempts) {
    Report(why + "; it is started again");
    // The cover stays meanwhile, holding nothing, as for the first start.
    fX->FocusCover();
    StartLocker();
    return;
  }
  Report(why);
  fLock = LockStage::GaveUp;
  remove_source(&fProbe);
  const std::string message = "the locker failed three times: the screen is not locked";
  Report(message);
  fX->ShowMessage(message);
  // Input ends the cover now, and reaches nothing below it.
  fX->TakeGrabs();
  // Nothing draws under the words.
  if (fChild) {
    fChild->Stop();
    fStopping.push_back(std::move(fChild));
  }
  fBlack = true;
}

void SaverService::EndLock() {
  for (guint* s : {&fLockerLate, &fHandOverLate, &fProbe}) remove_source(s);
  if (fLock == LockStage::None) return;
  fLock = LockStage::None;
  fX->WatchWindows(false);
  // Only a locker that is not the screen's any more ends here (one that
  // failed); one that locks is never ended by the saver.
  fLocker.reset();
}

void SaverService::SetActive(bool active) {
  if (active) Activate();
  else if (!Locking()) Deactivate();
}

uint32_t SaverService::ActiveSeconds() const {
  return fActive ? static_cast<uint32_t>((g_get_monotonic_time() - fActiveSince) / 1000000) : 0;
}

uint32_t SaverService::IdleSeconds() { return static_cast<uint32_t>(EffectiveIdleMillis() / 1000); }

void SaverService::UserActivity() {
  fLastActivity = g_get_monotonic_time();
  if (fActive && !Locking()) {
    Deactivate();
  } else if (!fActive) {
    if (SessionSaver* own = fX->OwnSaver()) own->ForceOff();
    Rearm();
  }
}

void SaverService::Lock() { BeginLock(); }

void SaverService::Exit() {
  // Only ends the loop; the orderly shutdown follows in Run. fQuit keeps Rearm from setting a new
  // timer or activating in the meantime.
  fQuit = true;
  remove_source(&fWake);
  if (fLoop) g_main_loop_quit(fLoop);
}

std::vector<SaverHold> SaverService::Holds() {
  if (!fActive) LookAtServer();
  if (fServerHold == ServerHold::kNone) return {};
  return {SaverHold{"the X server", ServerHoldText(),
                    static_cast<uint32_t>((g_get_monotonic_time() - fServerHeldSince) / 1000000)}};
}

std::string SaverService::Showing() const {
  if (!fActive) return "";
  if (Locking()) {
    const std::string who = fLockerName.empty() ? std::string("the locker") : fLockerName;
    const std::string pid = fLockerPid != 0 ? ", pid " + std::to_string(fLockerPid) : "";
    return (fLock == LockStage::Held ? "locked (" : "locking (") + who + pid + ")";
  }
  if (fLock == LockStage::GaveUp) return "not locked: the locker failed";
  if (fBlack || !fChild) return "black screen";
  if (!fChildModule.empty()) return fChildModule;
  return fChild->module().empty() ? "random" : fChild->module();
}

gboolean SaverService::OnXEvents(gint, GIOCondition condition, gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  // A broken connection: Xlib's handler ends the program from here.
  const SaverSession::Events events = s->fX->TakeEvents();
  if (events.idle && !s->fActive) s->Rearm();
  if ((condition & (G_IO_HUP | G_IO_ERR)) != 0) s->fX->IdleMillis();
  if (events.windows || events.keyboardTaken) s->CheckTakeOver();
  // Heard by the saver itself, not only by the full-screen run: a run that
  // is stopped or hung must not keep the desktop from the person. While
  // locking, input is the locker's alone.
  if (events.input && s->fActive && !s->Locking()) s->Deactivate();
  if (events.server) s->OnServerNotify(*events.server);
  return G_SOURCE_CONTINUE;
}

template <int kSignal>
gboolean SaverService::OnSignal(gpointer self) {
  auto* s = static_cast<SaverService*>(self);
  if (s->fSignal == 0) s->fSignal = kSignal;
  s->Exit();
  return G_SOURCE_CONTINUE;
}

}  // namespace umbra
