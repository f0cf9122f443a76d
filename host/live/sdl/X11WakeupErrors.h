// SDL's X11 driver wakes a waiting event loop by sending an event to the
// window over a second connection. When a key ends the run, that event can
// reach the server after the window is destroyed; the server's BadWindow
// then arrives when SDL closes the connection, and Xlib's default handler
// ends the program with status 1 after a clean run.
#pragma once

namespace umbra {

// Before SDL's video starts: from then on a BadWindow for an event sent to
// a window that has gone is ignored, and every other X error goes to the
// handler that was there before (Xlib's default, which reports it and
// exits). SDL puts its own handler in front and this one back when it
// closes; under another video driver it is never called.
void ignore_wakeups_to_gone_windows();

}  // namespace umbra
