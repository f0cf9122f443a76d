// What the screen saver service needs of the session it serves: the idle
// time, input heard whoever holds the keyboard and the pointer, a black
// cover over every monitor, the windows that come over it (a locker's),
// and the monitors' power. One implementation a kind of session, from the
// driver table (LiveBackend::OpenSaverSession); nothing of the saver names
// which.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "live/SessionSaver.h"

namespace umbra {

class SaverSession {
 public:
  virtual ~SaverSession() = default;

  // The connection's file descriptor, readable when events come.
  virtual int fd() const = 0;
  // Events read already (while a reply was awaited) and not yet taken: the
  // descriptor says nothing of those.
  virtual bool Queued() = 0;
  // The saver's timeout, for a session that hears of idleness only once
  // it has lasted that long (Wayland); X11 counts the idle time itself.
  virtual void SetIdleTimeout(int64_t ms) {}
  // Milliseconds since the last input of any device, as far as the session tells.
  virtual int64_t IdleMillis() = 0;

  // Input heard from now on even while another client (the full-screen
  // run) holds the keyboard and the pointer; the pointer's place now is
  // where a move is measured from. Off while the saver waits: it has no
  // need to wake at every move then.
  virtual void WatchInput(bool on) = 0;
  // The windows mapped and unmapped at the top of the screen, told from
  // now on (while a locker starts).
  virtual void WatchWindows(bool on) = 0;

  // The black cover: above everything, holding keyboard and pointer.
  virtual void ShowCover() = 0;
  virtual void HideCover() = 0;
  virtual bool CoverShown() const = 0;
  // The cover (shown) beneath whatever a locker shows from now on, where
  // the stacking of the locker's surfaces cannot be seen (Wayland: on the
  // layer below the overlay).
  virtual void LowerCover() {}

  // The hand-over to a locker, in this order: the cover raised and given
  // the keyboard focus (so that keys typed from then on reach nothing
  // below it), the cover's grabs let go for the locker to take; taken
  // again when no locker will. The focus goes back where it was with the
  // cover.
  virtual void FocusCover() = 0;
  virtual void ReleaseGrabs() = 0;
  virtual void TakeGrabs() = 0;
  // Whether another client holds the keyboard now: a grab tried (and at
  // once let go). Meaningful only while the cover holds none.
  virtual bool KeyboardHeldElsewhere() = 0;
  // One line in the middle of the cover, kept until it goes; empty for none.
  virtual void ShowMessage(const std::string& text) = 0;

  struct Events {
    // A key, a button, the pointer moved beyond the slack (while watched,
    // or on the cover).
    bool input = false;
    // A window was mapped, unmapped or went (while watched).
    bool windows = false;
    // Another client took the keyboard from the cover's focus.
    bool keyboardTaken = false;
    // The last change of the session's own saver.
    std::optional<SessionSaver::Notify> server;
    // The session became idle (told by a session that counts for us).
    bool idle = false;
  };
  // Reads the events that came.
  virtual Events TakeEvents() = 0;

  // Whether the windows of other programs can be seen (a locker's over the
  // cover): on Wayland no client sees another's surfaces.
  virtual bool SeesOtherWindows() const { return true; }
  // A window of another program, not a full-screen run's, viewable above
  // the cover and over most of the screen: a locker's. 0 for none.
  virtual unsigned long WindowOverCover() = 0;

  // Whether the session's idle notices already honour what its programs
  // hold against idleness (a Wayland compositor: its clients' idle
  // inhibitors), so that the saver is held off by them even where another
  // program owns org.freedesktop.ScreenSaver.
  virtual bool IdleHonoursInhibitors() const { return false; }

  // The session's own screen saver (the X server's); null when it has none.
  virtual SessionSaver* OwnSaver() { return nullptr; }

  // The monitors' power, where the session can switch it.
  virtual bool HasDpms() const = 0;
  virtual void MonitorsOff() = 0;
  virtual void MonitorsOn() = 0;
};

}  // namespace umbra
