// The screen saver's own link to a Wayland compositor: the compositor's
// notices of the session going idle and of input coming back
// (ext-idle-notify-v1, else KDE's org_kde_kwin_idle; either honours the
// idle inhibitors of video players and browsers), a black cover over every
// output (layer-shell's overlay layer), and the outputs' power
// (wlr-output-power-management) where the compositor has it. It has the
// shape of the X11 session's, so that the saver can run on either.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SupportDefs.h"
#include "live/SaverSession.h"
#include "live/wayland/WaylandClient.h"

struct ext_idle_notification_v1;
struct org_kde_kwin_idle_timeout;
struct wl_pointer;

namespace umbra {

class WaylandSession : public SaverSession {
 public:
  // Connects to $WAYLAND_DISPLAY. Throws a HostError (status 1) in one line
  // when there is no compositor, or it tells nothing of idleness, or has no
  // layer-shell to cover the outputs with. `onGone` runs when the
  // compositor goes away, and then the program ends with status 1.
  explicit WaylandSession(std::function<void()> onGone);
  ~WaylandSession() override;
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // "ext-idle-notify-v1" or "org_kde_kwin_idle": whose notices it hears.
  const char* IdleProtocol() const;

  // The connection's file descriptor, readable when events come.
  int fd() const override;
  // Events read already and not yet taken: the descriptor says nothing of those.
  bool Queued() override;

  // The compositor says the session is idle once no input came for `ms`
  // (at least 1); asked again whenever this changes. Until it is first
  // set, 10 minutes.
  void SetIdleTimeout(int64_t ms) override;
  // Milliseconds since the last input, as far as the compositor's notices
  // tell: 0 until the session went idle, the timeout and the time since
  // then after.
  int64_t IdleMillis() override;

  // The compositor tells of input once the session was idle ("resumed"):
  // nothing more to watch.
  void WatchInput(bool) override {}
  // No client sees another's surfaces.
  void WatchWindows(bool) override {}
  bool SeesOtherWindows() const override { return false; }
  // The compositor says nothing of idleness while a client holds an idle
  // inhibitor.
  bool IdleHonoursInhibitors() const override { return true; }
  unsigned long WindowOverCover() override { return 0; }

  // The black cover over every output, with the keyboard and no pointer shown.
  void ShowCover() override;
  void HideCover() override;
  bool CoverShown() const override { return !fCovers.empty(); }
  // The cover has the keyboard (exclusive) from the start, and holds no
  // grab: a locker's surfaces take what they need. Whether another client
  // has the keyboard cannot be known.
  void FocusCover() override {}
  void ReleaseGrabs() override {}
  void TakeGrabs() override {}
  bool KeyboardHeldElsewhere() override { return false; }
  // No text is drawn on the Wayland cover; the saver says the line itself.
  void ShowMessage(const std::string&) override {}
  // Compositors stack the surfaces of one layer differently (sway 1.7 keeps
  // the oldest on top): a cover on the layer below the overlay lies below
  // a locker's surfaces wherever they are made.
  void LowerCover() override;

  // input: it came back after the session was idle ("resumed"); idle: the
  // session went idle.
  Events TakeEvents() override;

  bool HasDpms() const override { return fClient.outputPower() != nullptr; }
  void MonitorsOff() override;
  void MonitorsOn() override;
  // Every output off, as the compositor last said.
  bool OutputsOff() const;

 private:
  struct Cover;
  struct Power;
  struct Listeners;

  void Watch();
  void Unwatch();
  void Pump(bigtime_t wait);
  void Roundtrip();
  [[noreturn]] void Gone();
  void SetPower(bool on);
  void MakeCovers(bool lowered);

  WaylandClient fClient;
  std::function<void()> fOnGone;
  int64_t fTimeout = 600000;
  ext_idle_notification_v1* fNotice = nullptr;
  org_kde_kwin_idle_timeout* fKdeNotice = nullptr;
  bool fIdle = false;
  bigtime_t fIdleSince = 0;  // when the compositor said so
  Events fHeard;
  std::vector<std::unique_ptr<Cover>> fCovers;
  wl_pointer* fPointer = nullptr;
  std::vector<std::unique_ptr<Power>> fPower;
  bool fMonitorsOff = false;
  bool fLowered = false;
};

}  // namespace umbra
