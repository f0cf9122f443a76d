// Real Wayland compositors for the tests, headless: sway (wlroots, pixman
// rendering, no input devices), weston, and KDE's KWin (its virtual
// backend, with a session bus of its own). A compositor will not run as
// root, so it runs as nobody, in a runtime folder of its own; the tests'
// clients run as root and reach its socket by its full path. What KWin
// grants only to clients it trusts (fake input, pictures) the tests' peer
// asks as nobody.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"

namespace umbra::test {

// The uid and gid a compositor runs as.
constexpr uid_t kCompositorUid = 65534;

class HeadlessCompositor {
 public:
  enum class Kind { kSway, kWeston, kKwin };

  // Starts it with one output of `width` x `height` and waits until that
  // output is there. Check Started(); a compositor that is not installed
  // gives Missing() its one line.
  HeadlessCompositor(Kind kind = Kind::kSway, int width = 640, int height = 480);
  // Ends it, and everything of its runtime folder.
  ~HeadlessCompositor();
  HeadlessCompositor(const HeadlessCompositor&) = delete;
  HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

  // Empty when it can be run; else what is missing, for GTEST_SKIP.
  static std::string Missing(Kind kind);
  bool Started() const { return fStarted; }
  // What it said on its standard error, for a failure's message.
  std::string Log() const;

  // The full path of its socket, for WAYLAND_DISPLAY.
  std::string Socket() const { return (fRuntime / fSocketName).string(); }
  // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of it, and no X display.
  std::map<std::string, std::string> ClientEnv() const;

  // The globals it offers a client, by interface name.
  std::vector<std::string> Globals() const;

  // sway only. Runs swaymsg with these arguments; its exit status.
  int Swaymsg(const std::vector<std::string>& args, std::string* out = nullptr) const;
  // Adds a headless output (sway names them HEADLESS-2, -3 ...), sized
  // as the first, and waits until the compositor lists it.
  bool AddOutput();
  // Output names as the compositor lists them.
  std::vector<std::string> OutputNames() const;

  // What an output shows now, through grim (KWin: its screenshot service);
  // an empty canvas when that fails.
  Canvas Picture(const std::string& output) const;
  // Types text through the virtual keyboard (wtype). Not on KWin.
  int Type(const std::string& text) const;
  // A letter's key pressed and let go: wtype's on sway, fake input's on KWin.
  int PressKey(char letter = 'x') const;
  // Moves a virtual pointer by a pixel or two, then by 60 (the tests' peer).
  int MovePointerFar() const;

  // The tests' peer doing `what` (wayland_peer's word for it) until it is
  // destroyed.
  class HeldPeer {
   public:
    HeldPeer(const HeadlessCompositor& compositor, const std::string& what, const std::string& ready);
    ~HeldPeer();
    HeldPeer(const HeldPeer&) = delete;
    HeldPeer& operator=(const HeldPeer&) = delete;
    // Once it said `ready`.
    bool Ready() const { return fReady; }

   private:
    pid_t fPid = -1;
    int fIn = -1;
    bool fReady = false;
  };

  // The tests' peer showing a window that holds an idle inhibitor, as a
  // video player does; it lets go when destroyed.
  class Inhibitor : public HeldPeer {
   public:
    explicit Inhibitor(const HeadlessCompositor& compositor) : HeldPeer(compositor, "inhibit", "inhibiting") {}
    // Once its window shows with the inhibitor on it.
    bool Holding() const { return Ready(); }
  };

  pid_t Pid() const { return fPid; }
  // Ends it at once, as a compositor that crashes.
  void Kill();

 private:
  bool WaitForOutputs(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until a client is offered each of `interfaces`.
  bool WaitForGlobals(const std::vector<std::string>& interfaces, std::chrono::milliseconds timeout) const;
  // Runs the tests' peer as the compositor's user (KWin trusts only its
  // own user's clients with fake input), with the compositor's session bus.
  int RunPeerAsCompositor(const std::vector<std::string>& args, std::string* out) const;

  Kind fKind;
  std::filesystem::path fRuntime;
  std::string fSocketName;
  pid_t fPid = -1;
  bool fStarted = false;
  // KWin alone shows black: a plain desktop, as sway's, to tell covers from.
  std::unique_ptr<HeldPeer> fWallpaper;
};

}  // namespace umbra::test
