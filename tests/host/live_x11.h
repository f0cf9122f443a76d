// What the tests of live runs need around a real X server: a private Xvfb,
// pictures of real windows, and `umbra` running in the background while the
// test acts on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_process.h"

struct _XDisplay;

namespace umbra::test {

// An Xvfb server on a free display number, for one test.
class Xvfb {
 public:
  // `size` as "WxH", the screen `depth` bits deep, `more` added to its
  // command line. Check Started() (false when Xvfb is not installed or
  // would not start).
  explicit Xvfb(const std::string& size = "1024x768", int depth = 24, const std::vector<std::string>& more = {});
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  static bool Installed();
  bool Started() const { return fDisplay != nullptr; }
  // ":93" and the like.
  const std::string& Name() const { return fName; }
  _XDisplay* display() const { return fDisplay; }
  // Kills the server outright (SIGKILL), as a crash would; the test's own
  // connection closes first (its windows kept), so that only the program
  // under test loses it.
  void Kill();

 private:
  pid_t fPid = -1;
  std::string fName;
  _XDisplay* fDisplay = nullptr;
};

// A window's picture as the server has it: 3 bytes a pixel, RGB.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool ok = false;
  // Pixels within `tolerance` of the colour in every channel.
  int64_t Count(uint8_t r, uint8_t g, uint8_t b, int tolerance = 0) const;
};
WindowPicture capture_window(_XDisplay* display, unsigned long window);

// The first mapped top-level window whose name holds `part`; 0 for none.
unsigned long find_window(_XDisplay* display, const std::string& part);
// Waits up to `timeout` for such a window.
unsigned long wait_for_window(_XDisplay* display, const std::string& part, std::chrono::milliseconds timeout);

// `umbra` in the background with the test plug-ins on its module path (as
// run_umbra), DISPLAY set to the given display unless `env` says otherwise.
class UmbraProcess {
 public:
  UmbraProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
  // Kills the program if it still runs.
  ~UmbraProcess();
  UmbraProcess(const UmbraProcess&) = delete;
  UmbraProcess& operator=(const UmbraProcess&) = delete;

  void Signal(int signal);
  pid_t Pid() const { return fPid; }
  // The outcome once the program ended, or nothing when it still runs after
  // `timeout` (it is then left running).
  std::optional<Outcome> Wait(std::chrono::milliseconds timeout);
  // What it printed so far, on standard output and on standard error.
  const std::string& Out();
  const std::string& Err();
  // Closes the reading end of its standard output, as a reader that has
  // seen enough does (`| head -1`).
  void CloseOut();

 private:
  void Drain(int timeoutMs);

  pid_t fPid = -1;
  int fOut = -1, fErr = -1;
  Outcome fOutcome;
  bool fDone = false;
};

// Whether this client can take the pointer now, as a program taking over
// the screen would (it lets go of it again at once).
bool pointer_can_be_grabbed(_XDisplay* display);

// Runs xdotool with these arguments on the display; its exit status.
int xdotool(const std::string& display, const std::vector<std::string>& args);

// A plain window of this program's own at (10, 10), mapped, as a program
// that embeds a module would make one; `background` is a 24-bit TrueColor
// pixel value. 0 when it could not be made.
unsigned long create_window(_XDisplay* display, int width, int height, unsigned long background = 0xffffff);
void destroy_window(_XDisplay* display, unsigned long window);

// Gives the keyboard focus to a window of this program's own, which hears
// its keys from then on; key_reached says whether one came.
void focus_window(_XDisplay* display, unsigned long window);
bool key_reached(_XDisplay* display, unsigned long window);
// The window that has the keyboard focus (0 for none, 1 for the pointer's).
unsigned long focused_window(_XDisplay* display);

// Moves a window of this program's own, and waits until the server has.
void move_window(_XDisplay* display, unsigned long window, int x, int y);

// A top-level window of the program under test: its name (less "Umbra: ")
// and where it is.
struct ShownWindow {
  unsigned long id = 0;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
};
// The mapped top-level windows whose names start with "Umbra: ".
std::vector<ShownWindow> umbra_windows(_XDisplay* display);

// A piece of the screen as the server shows it, whatever window it is of.
WindowPicture screen_region(_XDisplay* display, int x, int y, int width, int height);

// "0x..." for a window id.
std::string window_id_text(unsigned long window);

}  // namespace umbra::test
