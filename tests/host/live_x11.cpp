/*
 * Runs a private X server and the program under test as child processes and looks at what they do
 * from outside, through Xlib. The server, the program and xdotool all start through spawn, and
 * whoever started a child also reaps it. The Xvfb constructor has to come first: it opens the
 * connection and sets the process-wide error handler, so that a failed request in the window
 * helpers gives an empty result and does not end the test. The program's output collects in one
 * outcome, filled by Drain whether the caller waits for the end or looks in between.
 */
#include "live_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace umbra::test {

namespace {

using Clock = std::chrono::steady_clock;

// An unset PATH falls back to the two usual folders. The loop runs while begin <= size, so an
// empty entry counts too, even a last one after a trailing colon; it leaves the bare program name,
// looked up in the current folder.
bool in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t begin = 0;
  while (begin <= p.size()) {
    size_t end = p.find(':', begin);
    if (end == std::string::npos) end = p.size();
    const fs::path candidate = fs::path(p.substr(begin, end - begin)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    begin = end + 1;
  }
  return false;
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged while
// it is used. exec needs the closing null.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A descriptor of -1 sends that stream to /dev/null. The arrays are built before the fork, which
// leaves the child little to do before exec.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> envp, int out, int err) {
  std::vector<char*> a = c_strings(argv), e = c_strings(envp);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    // The copies dup2 makes are not close-on-exec, so the child keeps its three streams while pipe
    // ends opened with O_CLOEXEC vanish at exec.
    dup2(devnull, STDIN_FILENO);
    dup2(out >= 0 ? out : devnull, STDOUT_FILENO);
    dup2(err >= 0 ? err : devnull, STDERR_FILENO);
    execvpe(a[0], a.data(), e.data());
    // Reached only if exec failed; 127 is what a shell reports for a command not found. _exit
    // skips the exit handlers and buffered output inherited from the test.
    _exit(127);
  }
  return pid;
}

// Later sources win: the test's own environment, then the module path, then the changes, which may
// replace even that path. A change to an empty value removes the variable, so a child can't be
// given an empty one this way.
std::vector<std::string> environment(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars["UMBRA_MODULE_PATH"] = UMBRA_TEST_PLUGIN_DIR;
  for (const auto& [k, v] : changes) {
    if (v.empty()) vars.erase(k);
    else vars[k] = v;
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

// XFetchName reads only a name stored as plain STRING; XGetWMName also returns other encodings, so
// it is asked when the first finds no match.
bool window_name_holds(Display* d, Window w, const std::string& part) {
  char* name = nullptr;
  bool found = false;
  if (XFetchName(d, w, &name) && name) {
    found = std::strstr(name, part.c_str()) != nullptr;
    XFree(name);
  }
  if (!found) {
    XTextProperty text;
    if (XGetWMName(d, w, &text) && text.value) {
      found = std::strstr(reinterpret_cast<const char*>(text.value), part.c_str()) != nullptr;
      XFree(text.value);
    }
  }
  return found;
}

// A window of the program under test may change or go at any moment; a
// request about it that fails must fail the test, not end it.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool Xvfb::Installed() { return in_path("Xvfb"); }

Xvfb::Xvfb(const std::string& size, int depth, const std::vector<std::string>& more) {
  if (!Installed()) return;
  // The server picks a free display number itself and tells it through the
  // pipe once it accepts connections: no race with tests running beside.
  int ready[2];
  if (pipe(ready) != 0) return;
  // Only the read end is closed at exec. The server must inherit the write end under the very
  // number passed after -displayfd.
  fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                   size + "x" + std::to_string(depth), "-nolisten", "tcp", "-noreset"};
  args.insert(args.end(), more.begin(), more.end());
  fPid = spawn(args, environment({}), -1, -1);
  // With the test's own copy closed, a server that dies early makes read return 0, and the wait
  // ends there instead of running its full ten seconds.
  close(ready[1]);
  std::string number;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until && number.find('\n') == std::string::npos) {
    pollfd fd{ready[0], POLLIN, 0};
    // The short poll lets the deadline be checked again about every 100 ms.
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(ready[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (!number.empty()) {
    fName = ":" + number;
    fDisplay = XOpenDisplay(fName.c_str());
  }
  if (fDisplay) {
    XSetErrorHandler(ignore_error);
  } else if (fPid > 0) {
    // Without a connection the server is of no use; it is ended here, and fPid of -1 tells the
    // destructor that nothing is left to reap.
    kill(fPid, SIGTERM);
    waitpid(fPid, nullptr, 0);
    fPid = -1;
  }
}

Xvfb::~Xvfb() {
  // The connection closes before the server is killed: Xlib ends the whole process when it loses a
  // server it is still talking to.
  if (fDisplay) XCloseDisplay(fDisplay);
  if (fPid > 0) {
    kill(fPid, SIGTERM);
    waitpid(fPid, nullptr, 0);
  }
}

// Afterwards the display pointer is null and the destructor has nothing left to do. Pointers to
// the display taken earlier are no longer valid.
void Xvfb::Kill() {
  if (fDisplay) {
    // Its windows (one a program draws into) stay to the end: the program
    // is to see the server go, not a window.
    XSetCloseDownMode(fDisplay, RetainPermanent);
    XCloseDisplay(fDisplay);
  }
  fDisplay = nullptr;
  if (fPid > 0) {
    kill(fPid, SIGKILL);
    waitpid(fPid, nullptr, 0);
  }
  fPid = -1;
}

// The tolerance holds for each channel separately and includes its ends: with 2, a red of 100
// accepts 98 to 102. An empty picture counts 0.
int64_t WindowPicture::Count(uint8_t r, uint8_t g, uint8_t b, int tolerance) const {
  int64_t n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (std::abs(rgb[i] - r) <= tolerance && std::abs(rgb[i + 1] - g) <= tolerance &&
        std::abs(rgb[i + 2] - b) <= tolerance)
      ++n;
  return n;
}

// ok is set last, after all pixels are in. XGetImage fails for a window that is not viewable or
// reaches beyond the screen, and the picture then comes back without pixels.
WindowPicture capture_window(Display* d, unsigned long window) {
  WindowPicture picture;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return picture;
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = a.width;
  picture.height = a.height;
  picture.rgb.resize(static_cast<size_t>(a.width) * a.height * 3);
  // A narrow channel (a 16-bit screen's) spread over the whole byte.
  auto channel = [](unsigned long v, unsigned long mask) {
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    // With the mask 0xf800 the shift is 11 and top is 31, so a channel value of 31 becomes 255 and
    // 16 becomes 16 * 255 / 31 = 131. An empty mask gives 0 instead of a division by zero.
    return static_cast<uint8_t>(top == 0 ? 0 : ((v & mask) >> shift) * 255 / top);
  };
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * a.width + x) * 3];
      p[0] = channel(v, a.visual->red_mask);
      p[1] = channel(v, a.visual->green_mask);
      p[2] = channel(v, a.visual->blue_mask);
    }
  XDestroyImage(image);
  picture.ok = true;
  return picture;
}

// Looks only at direct children of the root, from the bottom of the stack up, and takes the first
// viewable match. 0 is never a window's id, so it can stand for none.
unsigned long find_window(Display* d, const std::string& part) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  unsigned long found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
        window_name_holds(d, children[i], part))
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// Looks at least once, even with a timeout of 0.
unsigned long wait_for_window(Display* d, const std::string& part, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    if (unsigned long w = find_window(d, part)) return w;
    if (Clock::now() >= until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

UmbraProcess::UmbraProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  int out[2], err[2];
  // Close-on-exec keeps these pipes out of other children. One that held a write end would delay
  // the end of file that Wait reads up to.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv{UMBRA_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  fPid = spawn(argv, environment(env), out[1], err[1]);
  close(out[1]);
  close(err[1]);
  fOut = out[0];
  fErr = err[0];
}

UmbraProcess::~UmbraProcess() {
  if (!fDone && fPid > 0) {
    kill(fPid, SIGKILL);
    waitpid(fPid, nullptr, 0);
  }
  if (fOut >= 0) close(fOut);
  if (fErr >= 0) close(fErr);
}

void UmbraProcess::Signal(int signal) {
  // Once reaped, the process id may belong to another process, so nothing is sent any more.
  if (!fDone) kill(fPid, signal);
}

// Takes at most one buffer from each stream per call. poll skips a negative descriptor, so a
// stream already closed does no harm. A hang-up without data must be read as well: that read
// returns 0, and the stream is marked closed with -1.
void UmbraProcess::Drain(int timeoutMs) {
  pollfd fds[2] = {{fOut, POLLIN, 0}, {fErr, POLLIN, 0}};
  std::string* sinks[2] = {&fOutcome.out, &fOutcome.err};
  if (poll(fds, 2, timeoutMs) <= 0) return;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[65536];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      sinks[i]->append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      close(fds[i].fd);
      (i == 0 ? fOut : fErr) = -1;
    }
  }
}

// Takes what is waiting without blocking. The reference is to the collected text, which grows with
// later calls.
const std::string& UmbraProcess::Out() {
  if (fOut >= 0 || fErr >= 0) Drain(0);
  return fOutcome.out;
}

const std::string& UmbraProcess::Err() {
  if (fOut >= 0 || fErr >= 0) Drain(0);
  return fOutcome.err;
}

// With the reading end gone, the program's next write to its standard output fails. Text read so
// far is kept.
void UmbraProcess::CloseOut() {
  if (fOut < 0) return;
  close(fOut);
  fOut = -1;
}

// Returns nothing on a timeout, and may then be called again; after the end it gives the same
// outcome each time.
std::optional<Outcome> UmbraProcess::Wait(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (!fDone) {
    int status = 0;
    const pid_t r = waitpid(fPid, &status, WNOHANG);
    if (r == fPid) {
      fDone = true;
      // A death by signal is told as a shell does: SIGKILL, 9, gives 137.
      fOutcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= until) return std::nullopt;
    // The pipes are emptied during the wait, because a program blocked on a full pipe would never
    // end.
    if (fOut >= 0 || fErr >= 0) Drain(10);
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  while (fOut >= 0 || fErr >= 0) Drain(1000);
  return fOutcome;
}

// Returns once xdotool has ended: its exit status, 127 if it could not be started, -1 if a signal
// ended it.
int xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = spawn(argv, environment({{"DISPLAY", display}}), -1, -1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

unsigned long create_window(Display* d, int width, int height, unsigned long background) {
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 10, 10, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, BlackPixel(d, screen), background);
  XStoreName(d, w, "embedder");
  // Selected before the map request, or the MapNotify awaited below would never be sent here. The
  // wait discards other events queued on this connection.
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  // Mapped before anyone draws into it.
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify && e.xmap.window == w) break;
  }
  XSelectInput(d, w, NoEventMask);
  XClearWindow(d, w);
  XSync(d, False);
  return w;
}

void destroy_window(Display* d, unsigned long window) {
  XDestroyWindow(d, window);
  XSync(d, False);
}

std::string window_id_text(unsigned long window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

void move_window(Display* d, unsigned long window, int x, int y) {
  XMoveWindow(d, window, x, y);
  XSync(d, False);
}

// Titles such as "Umbra: Probe" are listed as "Probe"; the prefix is 7 characters long. Positions
// are relative to the root window, so they are screen coordinates.
std::vector<ShownWindow> umbra_windows(Display* d) {
  std::vector<ShownWindow> found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    char* name = nullptr;
    if (!XFetchName(d, children[i], &name) || !name) continue;
    const std::string text = name;
    XFree(name);
    if (text.rfind("Umbra: ", 0) != 0) continue;
    found.push_back(ShownWindow{children[i], text.substr(7), a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return found;
}

// Reads the root window with whatever is visible on top of it, so overlapping windows show as on
// the screen. The rectangle must lie within the screen, or the request fails and the picture has
// no pixels.
WindowPicture screen_region(Display* d, int x, int y, int width, int height) {
  WindowPicture picture;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return picture;
  const Visual* visual = DefaultVisual(d, DefaultScreen(d));
  // A narrow channel (a 16-bit screen's) spread over the whole byte.
  auto channel = [](unsigned long v, unsigned long mask) {
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<uint8_t>(top == 0 ? 0 : ((v & mask) >> shift) * 255 / top);
  };
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const unsigned long v = XGetPixel(image, col, row);
      uint8_t* p = &picture.rgb[(static_cast<size_t>(row) * width + col) * 3];
      p[0] = channel(v, visual->red_mask);
      p[1] = channel(v, visual->green_mask);
      p[2] = channel(v, visual->blue_mask);
    }
  XDestroyImage(image);
  picture.ok = true;
  return picture;
}

// Key presses are selected before the focus moves, so that none is missed in between. The window
// must be viewable to take the focus.
void focus_window(Display* display, unsigned long window) {
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
}

// XSync first brings in the events the server has already sent. Each call removes one key press
// from the queue and does not wait for one to come.
bool key_reached(Display* display, unsigned long window) {
  XSync(display, False);
  XEvent e;
  return XCheckTypedWindowEvent(display, window, KeyPress, &e);
}

unsigned long focused_window(Display* display) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

// Tries the grab and releases it at once; it fails while another client holds the pointer. The
// XSync makes sure the release has reached the server before the caller goes on.
bool pointer_can_be_grabbed(Display* display) {
  const int grabbed = XGrabPointer(display, DefaultRootWindow(display), False, PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime);
  if (grabbed == GrabSuccess) XUngrabPointer(display, CurrentTime);
  XSync(display, False);
  return grabbed == GrabSuccess;
}

}  // namespace umbra::test
