// A stand-in for a screen locker, for the saver's tests: it shows a window
// over the whole screen (after a while, if asked), takes the keyboard and
// the pointer as a real locker does, and ends when told by a file, by
// time, or at once with a given status; it can fork and return at once as
// a locker that runs in the background does.
//
//   fake_locker [--mark FILE] [--show-after MS] [--colour RRGGBB] [--grab]
//               [--until FILE] [--status N] [--fork]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::string mark, until;
  int showAfter = 0, status = 0;
  unsigned long colour = 0x00ff00;
  bool grab = false, fork = false, show = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--mark") mark = next();
    else if (a == "--show-after") showAfter = std::atoi(next().c_str());
    else if (a == "--colour") colour = std::strtoul(next().c_str(), nullptr, 16);
    else if (a == "--grab") grab = true;
    else if (a == "--until") until = next();
    else if (a == "--status") status = std::atoi(next().c_str());
    else if (a == "--fork") fork = true;
    else if (a == "--hidden") show = false;
  }
  if (!mark.empty()) {
    if (FILE* f = std::fopen(mark.c_str(), "a")) {
      std::fprintf(f, "started %d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  if (status != 0) return status;
  if (fork && ::fork() > 0) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(showAfter));
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 3;
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  if (show) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = colour;
    const Window w = XCreateWindow(d, root, 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                                   static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XStoreName(d, w, "fake locker");
    XMapRaised(d, w);
    XSync(d, False);
  }
  if (grab) {
    // As real lockers do: tried for a while, then given up.
    bool keyboard = false, pointer = false;
    for (int i = 0; i < 100 && !(keyboard && pointer); ++i) {
      if (!keyboard) keyboard = XGrabKeyboard(d, root, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
      if (!pointer)
        pointer = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime) == GrabSuccess;
      if (!(keyboard && pointer)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!(keyboard && pointer)) {
      std::fprintf(stderr, "fake_locker: cannot grab\n");
      return 1;
    }
    XSync(d, False);
  }
  for (;;) {
    if (!until.empty() && std::filesystem::exists(until)) break;
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(d);
  return 0;
}
