// Real Wayland compositors for the tests, headless: sway (wlroots, pixman
// rendering, no input devices) and weston. A compositor will not run as
// root, so it runs as nobody, in a runtime folder of its own; the tests'
// clients run as root and reach its socket by its full path.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Canvas.h"

namespace umbra::test {

// The uid and gid a compositor runs as.
constexpr uid_t kCompositorUid = 65534;

class HeadlessCompositor {
 public:
  enum class Kind { kSway, kWeston };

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

  // sway only. Runs swaymsg with these arguments; its exit status.
  int Swaymsg(const std::vector<std::string>& args, std::string* out = nullptr) const;
  // Adds a headless output (sway names them HEADLESS-2, -3 ...), sized
  // as the first, and waits until the compositor lists it.
  bool AddOutput();
  // Output names as the compositor lists them.
  std::vector<std::string> OutputNames() const;

  // What an output shows now, through grim; an empty canvas when grim fails.
  Canvas Picture(const std::string& output) const;
  // Types text through the virtual keyboard (wtype).
  int Type(const std::string& text) const;
  // Moves a virtual pointer by a pixel or two, then by 60 (the tests' peer).
  int MovePointerFar() const;

  // The tests' peer showing a window that holds an idle inhibitor, as a
  // video player does; it lets go when destroyed.
  class Inhibitor {
   public:
    explicit Inhibitor(const HeadlessCompositor& compositor);
    ~Inhibitor();
    Inhibitor(const Inhibitor&) = delete;
    Inhibitor& operator=(const Inhibitor&) = delete;
    // Once its window shows with the inhibitor on it.
    bool Holding() const { return fHolding; }

   private:
    pid_t fPid = -1;
    int fIn = -1;
    bool fHolding = false;
  };

  pid_t Pid() const { return fPid; }
  // Ends it at once, as a compositor that crashes.
  void Kill();

 private:
  bool WaitForOutputs(size_t count, std::chrono::milliseconds timeout) const;

  Kind fKind;
  std::filesystem::path fRuntime;
  std::string fSocketName;
  pid_t fPid = -1;
  bool fStarted = false;
};

}  // namespace umbra::test
