// `umbra saver`: waits for the session to be idle, then covers the screen
// with modules run in a process of their own, hands over to the session's
// locker when it is time, and keeps going whatever a module does.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/SaverSession.h"
#include "saver/Locker.h"
#include "saver/Logind.h"
#include "saver/ModuleProcess.h"
#include "saver/SaverBus.h"
#include "settings/SaverSettings.h"

namespace umbra {

class SaverService final : public SaverControl {
 public:
  // Opens the display and takes the bus names; throws a HostError (one
  // line) when either cannot be had.
  explicit SaverService(std::filesystem::path configDir);
  ~SaverService() override;

  // Until --exit, Exit over the bus, SIGTERM, SIGINT or SIGHUP. Returns the
  // exit status: 0 after Exit, 128 + the signal's number after a signal.
  int Run();

  // SaverControl
  bool Active() const override { return fActive; }
  void SetActive(bool active) override;
  uint32_t ActiveSeconds() const override;
  uint32_t IdleSeconds() override;
  void UserActivity() override;
  void Lock() override;
  void Cycle() override;
  void Exit() override;
  std::string Showing() const override;
  std::vector<SaverHold> Holds() override;
  void InhibitionsChanged() override;

  // A module's process that shows no frame this long is taken as hung; the
  // first frame may take longer (the plug-in loads, the desktop is captured).
  static constexpr gint64 kHangMicros = 5000000;
  static constexpr gint64 kFirstFrameMicros = 10000000;
  // A locker that neither shows itself nor ends this long is ended.
  static constexpr guint kLockerShowMillis = 10000;
  // A locker that fails this often within kFailureWindowMicros is not
  // started again: the saver says the screen is not locked.
  static constexpr size_t kLockerAttempts = 3;
  static constexpr gint64 kFailureWindowMicros = 60000000;
  // A locker that ends with status 0 this soon, before anything took the
  // screen, has forked (or handed over to the session's locker).
  static constexpr gint64 kAtOnceMicros = 1000000;
  // How long a full-screen run has to let go of the keyboard and the
  // pointer for the locker before it is ended.
  static constexpr guint kHandOverMillis = 1000;
  // A full-screen run told to end that has not said by then that it let go
  // of the keyboard and the pointer is ended with all its processes: the
  // desktop is back within a second of the input, whatever the run does.
  static constexpr guint kLetGoMillis = 600;

 private:
  void LoadSettings();
  void Rearm();
  gint64 EffectiveIdleMillis();
  // Reads the server's saver: a timeout `xset s N` set becomes this
  // session's; `xset s off` or a suspension past its timeout hold it off.
  void LookAtServer();
  std::string ServerHoldText() const;
  void OnServerNotify(const SessionSaver::Notify& notify);
  void Activate();
  void Deactivate();
  // `fadeIn` at activation: the desktop fades into the modules over the
  // `fade` setting's time; a module that takes another's place comes on at once.
  void StartModules(bool fadeIn = false);
  // Active with the black cover alone, nothing started under it (a lock
  // asked for while waiting).
  void ActivateCover();
  void ShowBlack();
  void OnModuleEnd(const ModuleProcess::Ending& ending);
  // The lock: the cover raised with the keyboard focus, the run asked to
  // let go, then the locker started with nothing held (BeginLock); the
  // locker has the screen once a window of another client is over the
  // cover and the keyboard is held elsewhere (CheckTakeOver).
  bool Locking() const { return fLock == LockStage::Handing || fLock == LockStage::Starting || fLock == LockStage::Held; }
  void BeginLock();
  void StartLocker();
  void CheckTakeOver();
  void LockerFailed(const std::string& why);
  void EndLock();
  void OnLockerEnd(const ModuleProcess::Ending& ending);
  void Watch();
  void Report(const std::string& line);

  static gboolean OnWake(gpointer self);
  static gboolean OnXEvents(gint fd, GIOCondition condition, gpointer self);
  template <int kSignal>
  static gboolean OnSignal(gpointer self);
  static gboolean OnWatch(gpointer self);
  static gboolean OnBlank(gpointer self);
  static gboolean OnLockDue(gpointer self);
  static gboolean OnCycleDue(gpointer self);
  static gboolean OnLockerLate(gpointer self);
  static gboolean OnHandOverLate(gpointer self);
  static gboolean OnProbe(gpointer self);
  static void OnSettingsChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self);

  std::filesystem::path fConfigDir;
  SaverSettings fSettings;
  std::string fSettingsText;  // what was last read, so a rewrite that changes nothing is quiet
  std::vector<std::string> fSettingsProblems;  // what was last said of the file
  std::unique_ptr<SaverSession> fX;
  std::unique_ptr<SaverBus> fBus;
  GMainLoop* fLoop = nullptr;
  GFileMonitor* fMonitor = nullptr;
  Logind fLogind;
  enum class ServerHold { kNone, kOff, kSuspended };
  ServerHold fServerHold = ServerHold::kNone;
  gint64 fServerHeldSince = 0;  // monotonic µs
  std::vector<guint> fSources;  // for the whole run
  guint fWake = 0, fWatch = 0, fBlankTimer = 0, fLockTimer = 0, fCycleTimer = 0, fLockerLate = 0;
  guint fHandOverLate = 0, fProbe = 0;

  bool fActive = false;
  gint64 fActiveSince = 0;       // monotonic µs
  gint64 fLastActivity = 0;      // monotonic µs of input the X server did not see
  std::unique_ptr<ModuleProcess> fChild;
  std::vector<std::unique_ptr<ModuleProcess>> fStopping;  // asked to end, not ended yet
  std::string fChildModule;      // the module of a one-module process; "" for random
  std::vector<std::string> fFailed;  // modules that failed in this activation
  size_t fNext = 0;              // the next module of the list
  int fRandomFailures = 0;       // random processes that failed in a row
  bool fBlack = false;
  bool fQuit = false;
  // One lock at a time. From its start the cover stays whatever the input,
  // until the locker has ended with status 0 (unlocked) or has failed too
  // often (GaveUp: the cover says so, and input ends it).
  enum class LockStage { None, Handing, Starting, Held, GaveUp };
  LockStage fLock = LockStage::None;
  std::unique_ptr<Locker> fLocker;
  int fSignal = 0;               // the signal that ended the service; 0 for none
  std::string fLockerName;              // of the one that has the screen (it may have forked)
  pid_t fLockerPid = 0;                 // 0 once it has forked away
  std::vector<gint64> fLockerFailures;  // monotonic µs, the last minute's
};

}  // namespace umbra
