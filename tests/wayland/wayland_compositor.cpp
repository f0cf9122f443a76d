/*
 * Starts a real compositor as a child process under another user, then lets a test query it, feed
 * it input and take pictures of what it shows. The constructor makes a temporary runtime folder,
 * puts in it what the chosen kind needs, forks, and polls until the socket and, for sway and KWin,
 * the outputs are there. Later calls find the compositor through that folder and the socket name,
 * mostly by running a helper program and judging its exit status or output. The destructor ends
 * the process before it deletes the folder.
 */
#include "wayland_compositor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_process.h"
#include "output/PngFile.h"

namespace umbra::test {

namespace {

using namespace std::chrono_literals;

// Looks in three fixed folders and not in PATH, since the programs are later started by absolute
// path or with a PATH of our own.
bool installed(const char* program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/"})
    if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs `argv` with exactly `env`, its standard output into `out` when
// given; its exit status, or -1.
int run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, std::string* out) {
  // Both stay -1 unless output is wanted; the child then gets /dev/null as its standard output.
  int pipeFds[2] = {-1, -1};
  // Close-on-exec closes the pipe's original descriptors in the started program; the copy that
  // dup2 puts on descriptor 1 does not carry the flag and stays open.
  if (out && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  // The pointers go into the strings of argv and envStrings, so both vectors must be complete
  // before this and unchanged until execve. All allocation is done before the fork, which leaves
  // the child nothing but system calls.
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (auto& s : envStrings) e.push_back(s.data());
  e.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(out ? pipeFds[1] : devnull, 1);
    ::dup2(devnull, 2);
    ::execve(a[0], a.data(), e.data());
    ::_exit(127);
  }
  // The write end must be closed here first, or read would never report the end while this process
  // still holds it. Reading comes before waitpid because a child that fills the pipe would block
  // and never exit.
  if (out) {
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 127 means that execve failed; -1 also stands for a child ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a client of `socket` is offered: the globals' interface names, and
// "wl_output NAME" for each output that tells its name.
std::vector<std::string> offered(const std::string& socket) {
  // Handed to both listeners as their user data. It lives on this stack frame, which is enough
  // because events are dispatched only inside the roundtrips below.
  struct Seen {
    wl_registry* registry = nullptr;
    std::vector<std::string> names;
    std::vector<wl_output*> outputs;
  } seen;
  wl_display* display = wl_display_connect(socket.c_str());
  // A failed connection looks the same as a compositor that offers nothing, so callers that poll
  // simply try again.
  if (!display) return {};
  // Static because libwayland keeps the pointer and does not copy the listener. The entries follow
  // the protocol's event order: geometry, mode, done, scale, name, description.
  static const wl_output_listener output = {
      [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
      [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {},
      [](void*, wl_output*) {},
      [](void*, wl_output*, int32_t) {},
      [](void* data, wl_output*, const char* name) {
        static_cast<Seen*>(data)->names.push_back(std::string("wl_output ") + name);
      },
      [](void*, wl_output*, const char*) {}};
  static const wl_registry_listener registry = {
      [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
        auto& s = *static_cast<Seen*>(data);
        s.names.push_back(interface);
        // The name event exists from wl_output version 4 on. An older output still adds its plain
        // "wl_output" entry but no "wl_output NAME" one.
        if (std::string(interface) == wl_output_interface.name && version >= 4) {
          auto* o = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 4));
          wl_output_add_listener(o, &output, &s);
          s.outputs.push_back(o);
        }
      },
      [](void*, wl_registry*, uint32_t) {}};
  seen.registry = wl_display_get_registry(display);
  wl_registry_add_listener(seen.registry, &registry, &seen);
  // Two roundtrips are needed: the first brings the globals, and its callback binds the outputs;
  // the second brings the events of those outputs, their names among them.
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  for (wl_output* o : seen.outputs) wl_output_release(o);
  wl_registry_destroy(seen.registry);
  wl_display_disconnect(display);
  return seen.names;
}

// The environment variable `name` of process `pid`; "" when it has none.
std::string environment_of(pid_t pid, const std::string& name) {
  const std::string all = read_file("/proc/" + std::to_string(pid) + "/environ");
  // The entries of environ are separated by NUL bytes. Matching includes the "=", so asking for
  // HOME does not find HOMEPAGE=x.
  std::istringstream in(all);
  for (std::string entry; std::getline(in, entry, '\0');)
    if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
  return {};
}

// A child of `parent` running `program`; -1 when there is none.
pid_t child_running(pid_t parent, const std::string& program) {
  // The kernel lists here the direct children started by the parent's main thread; grandchildren
  // are not found.
  std::istringstream children(read_file("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                                        "/children"));
  for (pid_t child; children >> child;) {
    // The kernel cuts comm to 15 characters, so a longer `program` would never match;
    // "kwin_wayland" has 12.
    std::string comm = read_file("/proc/" + std::to_string(child) + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == program) return child;
  }
  return -1;
}

}  // namespace

// Reports the first program found missing, not all of them. setpriv comes first because every kind
// is started through it.
std::string HeadlessCompositor::Missing(Kind kind) {
  if (!installed("setpriv")) return "setpriv is not installed";
  if (kind == Kind::kSway) {
    for (const char* p : {"sway", "swaymsg", "grim", "wtype"})
      if (!installed(p)) return std::string(p) + " is not installed (scripts/setup --tests installs it)";
  } else if (kind == Kind::kKwin) {
    for (const char* p : {"kwin_wayland", "dbus-run-session"})
      if (!installed(p)) return std::string(p) + " is not installed (scripts/setup --tests installs it)";
  } else if (!installed("weston")) {
    return "weston is not installed (scripts/setup --tests installs it)";
  }
  return {};
}

// Every early return leaves fStarted false, which is the only sign of failure; the destructor then
// clears up whatever had been made by that point.
HeadlessCompositor::HeadlessCompositor(Kind kind, int width, int height) : fKind(kind) {
  if (!Missing(kind).empty()) return;
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char folder[] = "/tmp/umbra-wl.XXXXXX";
  if (!::mkdtemp(folder)) return;
  fRuntime = folder;
  // sway picks its socket's name itself (wayland-0, -1 ...); the others are told.
  if (kind == Kind::kWeston) fSocketName = "wayland-umbra";
  if (kind == Kind::kKwin) fSocketName = "kwin-0";
  const std::string mode = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> command;
  // This is the compositor's whole environment: execve gets only these entries, so nothing of the
  // test's own session, such as its WAYLAND_DISPLAY, reaches it.
  std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"},
                                            {"HOME", fRuntime.string()},
                                            {"XDG_RUNTIME_DIR", fRuntime.string()}};
  if (kind == Kind::kSway) {
    // A plain background, no bar, and outputs of the size asked.
    std::ofstream(fRuntime / "config") << "output * bg #204060 solid_color\noutput * mode " << mode << "\n"
                                       << "default_border none\n";
    env["WLR_BACKENDS"] = "headless";
    env["WLR_RENDERER"] = "pixman";
    env["WLR_LIBINPUT_NO_DEVICES"] = "1";
    command = {"/usr/bin/sway", "-c", (fRuntime / "config").string()};
  } else if (kind == Kind::kKwin) {
    // A copy of the program: the original carries file capabilities that
    // an unprivileged start cannot take. Its own session bus, no screen
    // locker, no X server. It trusts every client of its own user with
    // what Plasma's own programs get (fake input, screenshots): only the
    // tests' peer runs as that user.
    std::error_code error;
    // `error` is not read: a copy or folder that was not created makes its chown below fail, and
    // the constructor returns. The copied peer is the one RunPeerAsCompositor starts.
    std::filesystem::copy_file("/usr/bin/kwin_wayland", fRuntime / "kwin_wayland", error);
    std::filesystem::copy_file(UMBRA_WAYLAND_PEER, fRuntime / "wayland_peer", error);
    std::filesystem::create_directory(fRuntime / "home", error);
    for (const char* name : {"kwin_wayland", "wayland_peer", "home"})
      if (::chown((fRuntime / name).c_str(), kCompositorUid, kCompositorUid) != 0) return;
    env["HOME"] = (fRuntime / "home").string();
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1";
    env["KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"] = "1";
    // dbus-run-session stays as KWin's parent and gives it the bus address in its environment.
    // Therefore fPid is not KWin itself, and Kill and RunPeerAsCompositor look for it among the
    // children of fPid.
    command = {"/usr/bin/dbus-run-session",
               "--",
               (fRuntime / "kwin_wayland").string(),
               "--virtual",
               "--no-lockscreen",
               "--width",
               std::to_string(width),
               "--height",
               std::to_string(height),
               "--socket",
               fSocketName};
  } else {
    command = {"/usr/bin/weston",           "--backend=headless-backend.so", "--use-pixman",
               "--socket=" + fSocketName,   "--width=" + std::to_string(width), "--height=" + std::to_string(height),
               "--idle-time=0"};
  }
  // The compositor's runtime folder is its own: mode 0700, owned by it.
  if (::chown(folder, kCompositorUid, kCompositorUid) != 0 || ::chmod(folder, 0700) != 0) return;
  ::chown((fRuntime / "config").c_str(), kCompositorUid, kCompositorUid);
  // setpriv replaces itself with the command, keeping the pid, so fPid becomes sway, weston or
  // dbus-run-session and no extra process stands between.
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kCompositorUid),
                                   "--regid=" + std::to_string(kCompositorUid), "--clear-groups", "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : envStrings) e.push_back(s.data());
  e.push_back(nullptr);
  const std::string log = (fRuntime / "log").string();
  fPid = ::fork();
  if (fPid < 0) return;
  // Child and parent both call setpgid, so the group exists whichever of them runs first, and Kill
  // can signal it by the negative pid.
  if (fPid == 0) {
    const int devnull = ::open("/dev/null", O_RDWR);
    // Opened before setpriv changes the user; the compositor writes through the inherited
    // descriptor. Standard output and standard error both end up in this file.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(devnull, 0);
    ::dup2(logFd, 1);
    ::dup2(logFd, 2);
    // Its own process group, so that whatever it starts ends with it.
    ::setpgid(0, 0);
    ::execve(a[0], a.data(), e.data());
    ::_exit(127);
  }
  ::setpgid(fPid, fPid);
  // The socket first, then the output: a client that comes between the two
  // finds no output to cover.
  const auto until = std::chrono::steady_clock::now() + 10s;
  // For sway this also stores the name it finds, which Socket() depends on from then on. The
  // is_socket test passes over the lock file, such as wayland-1.lock, that shares the prefix.
  const auto socket_there = [this] {
    if (!fSocketName.empty()) return std::filesystem::exists(fRuntime / fSocketName);
    for (const auto& entry : std::filesystem::directory_iterator(fRuntime)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
        fSocketName = name;
        return true;
      }
    }
    return false;
  };
  while (!socket_there()) {
    // Gives up at the deadline, or as soon as the process has ended, so that a compositor that
    // fails at startup does not cost the full 10 seconds.
    if (std::chrono::steady_clock::now() >= until || ::waitpid(fPid, nullptr, WNOHANG) == fPid) return;
    std::this_thread::sleep_for(20ms);
  }
  if (kind == Kind::kSway) {
    fStarted = WaitForOutputs(1, 10s);
  } else if (kind == Kind::kKwin) {
    // Its socket comes before its output and its shell.
    fStarted = WaitForGlobals({"wl_output", "zwlr_layer_shell_v1", "ext_idle_notifier_v1", "org_kde_kwin_idle"}, 20s);
    if (fStarted) {
      // Made only once the globals are there, and its readiness then decides fStarted: KWin does
      // not count as started before the wallpaper shows.
      fWallpaper = std::make_unique<HeldPeer>(*this, "wallpaper", "shown");
      fStarted = fWallpaper->Ready();
    }
  } else {
    fStarted = true;
  }
}

// Connects anew on each call, so the list is current and not the one from the start.
std::vector<std::string> HeadlessCompositor::Globals() const { return offered(Socket()); }

// Checks before it looks at the clock, so even a zero timeout gets one try. The end of the
// compositor's process stops the wait early.
bool HeadlessCompositor::WaitForGlobals(const std::vector<std::string>& interfaces,
                                        std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<std::string> there = Globals();
    bool all = true;
    for (const std::string& i : interfaces) all = all && std::find(there.begin(), there.end(), i) != there.end();
    if (all) return true;
    if (std::chrono::steady_clock::now() >= until || ::waitpid(fPid, nullptr, WNOHANG) == fPid) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// Gives -1 when KWin is not among the children of fPid, as with the other kinds. The bus address
// is read from KWin's own environment, because dbus-run-session hands it only to what it starts.
int HeadlessCompositor::RunPeerAsCompositor(const std::vector<std::string>& args, std::string* out) const {
  const pid_t kwin = child_running(fPid, "kwin_wayland");
  if (kwin < 0) return -1;
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kCompositorUid),
                                   "--regid=" + std::to_string(kCompositorUid), "--clear-groups", "--",
                                   (fRuntime / "wayland_peer").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv,
             {{"WAYLAND_DISPLAY", fSocketName},
              {"XDG_RUNTIME_DIR", fRuntime.string()},
              {"DBUS_SESSION_BUS_ADDRESS", environment_of(kwin, "DBUS_SESSION_BUS_ADDRESS")}},
             out);
}

// The compositor must be gone before its folder is removed, or it could still write there. The
// error_code overload keeps a failed removal from throwing out of the destructor.
HeadlessCompositor::~HeadlessCompositor() {
  Kill();
  if (!fRuntime.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(fRuntime, ignored);
  }
}

// Asks with SIGTERM, waits up to 100 times 20 ms, about 2 seconds, then sends SIGKILL to the whole
// group. The wallpaper's peer was forked by the test and is not in that group, so it is ended
// separately.
void HeadlessCompositor::Kill() {
  if (fPid <= 0) return;
  const pid_t pid = fPid;
  // KWin first: dbus-run-session then ends its bus and reaps both itself,
  // leaving no orphan behind.
  const pid_t kwin = fKind == Kind::kKwin ? child_running(pid, "kwin_wayland") : -1;
  // Cleared first, so that a second call, such as the destructor's after a test's own Kill,
  // returns at once.
  fPid = -1;
  ::kill(kwin > 0 ? kwin : -pid, SIGTERM);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  // What it started (Xwayland, a bar, KWin's bus) goes with it.
  ::kill(-pid, SIGKILL);
  // Only when the loop has not already reaped the process; after SIGKILL this wait is short.
  if (!ended) ::waitpid(pid, nullptr, 0);
  // Its connection gone, the wallpaper's peer ends too.
  fWallpaper.reset();
}

// Still readable after Kill, since the folder goes only with the object.
std::string HeadlessCompositor::Log() const { return read_file(fRuntime / "log"); }

// The empty DISPLAY overrides an inherited one in programs that the test starts with this; the
// helpers run from here drop the entry instead.
std::map<std::string, std::string> HeadlessCompositor::ClientEnv() const {
  return {{"WAYLAND_DISPLAY", Socket()}, {"XDG_RUNTIME_DIR", fRuntime.string()}, {"DISPLAY", ""}};
}

// Finds sway's IPC socket by its prefix in the runtime folder. Until sway has made it, the result
// is -1, which WaitForOutputs sees as no outputs yet.
int HeadlessCompositor::Swaymsg(const std::vector<std::string>& args, std::string* out) const {
  std::string socket;
  for (const auto& entry : std::filesystem::directory_iterator(fRuntime))
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
  if (socket.empty()) return -1;
  std::vector<std::string> argv = {"/usr/bin/swaymsg"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, {{"SWAYSOCK", socket}, {"PATH", "/usr/bin:/bin"}}, out);
}

// KWin's names come from the Wayland offers, sway's from swaymsg. "wl_output " has 10 characters,
// so "wl_output Virtual-1" gives "Virtual-1", while the plain "wl_output" entry lacks the space
// and is passed over.
std::vector<std::string> HeadlessCompositor::OutputNames() const {
  if (fKind == Kind::kKwin) {
    std::vector<std::string> names;
    for (const std::string& offer : Globals())
      if (offer.rfind("wl_output ", 0) == 0) names.push_back(offer.substr(10));
    return names;
  }
  std::string out;
  if (Swaymsg({"-t", "get_outputs", "-r"}, &out) != 0) return {};
  // Each output's "name": "HEADLESS-1"; no JSON library for so little.
  std::vector<std::string> names;
  const std::string key = "\"name\": \"";
  // The key is 9 characters long, so a match at 100 puts the name's start at 109, and it runs to
  // the next quote. The search goes on one character past each match.
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const size_t start = at + key.size();
    names.push_back(out.substr(start, out.find('"', start) - start));
  }
  return names;
}

// Satisfied by `count` or more outputs. A query that fails counts as none and is tried again until
// the time is up.
bool HeadlessCompositor::WaitForOutputs(size_t count, std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (OutputNames().size() >= count) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(30ms);
  }
}

bool HeadlessCompositor::AddOutput() {
  // Counted before the request, so with one output the wait is for two; counting afterwards might
  // already include the new one.
  const size_t before = OutputNames().size();
  return Swaymsg({"create_output"}) == 0 && WaitForOutputs(before + 1, 5s);
}

// Every failure gives a 1 x 1 canvas, so a caller can tell it from a picture by its size.
Canvas HeadlessCompositor::Picture(const std::string& output) const {
  if (fKind == Kind::kKwin) {
    std::string ppm;
    if (RunPeerAsCompositor({"kde-picture", output}, &ppm) != 0) return Canvas(1, 1);
    // "P6\nW H\n255\n" and the pixels, as the peer writes it.
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, top = 0;
    in >> magic >> width >> height >> top;
    // Takes exactly the one newline after 255. Skipping whitespace here would be wrong, since the
    // first pixel bytes may have such values. For "P6\n640 480\n255\n" the pixels start at byte
    // 15.
    in.get();
    const size_t at = static_cast<size_t>(in.tellg());
    // At 640 x 480 the data must hold at least 15 + 921600 bytes. The sizes are multiplied as
    // size_t, so a large width and height do not overflow an int.
    if (magic != "P6" || width <= 0 || height <= 0 || ppm.size() < at + size_t(width) * size_t(height) * 3)
      return Canvas(1, 1);
    Canvas picture(width, height);
    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + at);
    pixel_t* pixels = picture.WritablePixels();
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i, p += 3)
      pixels[i] = pack_opaque(rgb_color{p[0], p[1], p[2], 255});
    return picture;
  }
  const std::filesystem::path file = fRuntime / ("grim-" + output + ".png");
  std::map<std::string, std::string> env = ClientEnv();
  env.erase("DISPLAY");
  env["PATH"] = "/usr/bin:/bin";
  // Level 0 leaves the PNG uncompressed, which saves time on a file read back at once. A later
  // picture of the same output overwrites it.
  if (run({"/usr/bin/grim", "-o", output, "-t", "png", "-l", "0", file.string()}, env, nullptr) != 0) return Canvas(1, 1);
  try {
    return read_png(file);
  } catch (...) {
    return Canvas(1, 1);
  }
}

HeadlessCompositor::HeldPeer::HeldPeer(const HeadlessCompositor& compositor, const std::string& what,
                                       const std::string& ready) {
  // Close-on-exec matters for `in`: if this peer or a later child inherited in[1], closing fIn
  // would not end the peer's input, and the destructor would wait forever.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  std::vector<std::string> envStrings;
  // Leaves out variables with an empty value, which here is DISPLAY.
  for (const auto& [k, v] : compositor.ClientEnv())
    if (!v.empty()) envStrings.push_back(k + "=" + v);
  std::vector<char*> e;
  for (auto& v : envStrings) e.push_back(v.data());
  e.push_back(nullptr);
  char* argv[] = {const_cast<char*>(UMBRA_WAYLAND_PEER), const_cast<char*>(what.c_str()), nullptr};
  fPid = ::fork();
  if (fPid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execve(argv[0], argv, e.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  fIn = in[1];
  // It says its word once it has done what it does.
  pollfd readable{out[0], POLLIN, 0};
  // One byte is kept for the terminating zero, so at most 15 characters are compared; a longer
  // `ready` could never match. If the fork or execve fails, no writer is left, so poll returns at
  // once and read gives 0, leaving fReady false.
  char said[16] = {};
  if (::poll(&readable, 1, 5000) > 0 && ::read(out[0], said, sizeof said - 1) > 0)
    fReady = std::string(said).rfind(ready, 0) == 0;
  ::close(out[0]);
}

// Closing the input is what tells the peer to end, so it must come before the wait; the other
// order would block.
HeadlessCompositor::HeldPeer::~HeldPeer() {
  if (fIn >= 0) ::close(fIn);
  if (fPid > 0) ::waitpid(fPid, nullptr, 0);
}

// KWin's variant runs as the compositor's user, the other one as the test's user; both return the
// peer's exit status or -1.
int HeadlessCompositor::MovePointerFar() const {
  if (fKind == Kind::kKwin) return RunPeerAsCompositor({"kde-pointer"}, nullptr);
  std::map<std::string, std::string> env = ClientEnv();
  env.erase("DISPLAY");
  return run({UMBRA_WAYLAND_PEER, "pointer"}, env, nullptr);
}

// Each call starts a new wtype and waits 300 ms before the keys, so a longer text is better passed
// in one call than letter by letter.
int HeadlessCompositor::Type(const std::string& text) const {
  std::map<std::string, std::string> env = ClientEnv();
  env.erase("DISPLAY");
  env["PATH"] = "/usr/bin:/bin";
  // Its keyboard is new to the seat: the clients hear of it before the keys.
  return run({"/usr/bin/wtype", "-s", "300", text}, env, nullptr);
}

int HeadlessCompositor::PressKey(char letter) const {
  if (fKind == Kind::kKwin) return RunPeerAsCompositor({"kde-key", std::string(1, letter)}, nullptr);
  return Type(std::string(1, letter));
}

}  // namespace umbra::test
