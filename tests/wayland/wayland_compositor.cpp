#include "wayland_compositor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_process.h"
#include "output/PngFile.h"

namespace umbra::test {

namespace {

using namespace std::chrono_literals;

bool installed(const char* program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/"})
    if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs `argv` with exactly `env`, its standard output into `out` when
// given; its exit status, or -1.
int run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, std::string* out) {
  int pipeFds[2] = {-1, -1};
  if (out && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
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
  if (out) {
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string HeadlessCompositor::Missing(Kind kind) {
  if (!installed("setpriv")) return "setpriv is not installed";
  if (kind == Kind::kSway) {
    for (const char* p : {"sway", "swaymsg", "grim", "wtype"})
      if (!installed(p)) return std::string(p) + " is not installed (scripts/setup --tests installs it)";
  } else if (!installed("weston")) {
    return "weston is not installed (scripts/setup --tests installs it)";
  }
  return {};
}

HeadlessCompositor::HeadlessCompositor(Kind kind, int width, int height) : fKind(kind) {
  if (!Missing(kind).empty()) return;
  char folder[] = "/tmp/umbra-wl.XXXXXX";
  if (!::mkdtemp(folder)) return;
  fRuntime = folder;
  // sway picks its socket's name itself (wayland-0, -1 ...); weston is told.
  if (kind == Kind::kWeston) fSocketName = "wayland-umbra";
  const std::string mode = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> command;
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
  } else {
    command = {"/usr/bin/weston",           "--backend=headless-backend.so", "--use-pixman",
               "--socket=" + fSocketName,   "--width=" + std::to_string(width), "--height=" + std::to_string(height),
               "--idle-time=0"};
  }
  // The compositor's runtime folder is its own: mode 0700, owned by it.
  if (::chown(folder, kCompositorUid, kCompositorUid) != 0 || ::chmod(folder, 0700) != 0) return;
  ::chown((fRuntime / "config").c_str(), kCompositorUid, kCompositorUid);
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
  if (fPid == 0) {
    const int devnull = ::open("/dev/null", O_RDWR);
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
    if (std::chrono::steady_clock::now() >= until || ::waitpid(fPid, nullptr, WNOHANG) == fPid) return;
    std::this_thread::sleep_for(20ms);
  }
  if (kind == Kind::kSway) {
    fStarted = WaitForOutputs(1, 10s);
  } else {
    fStarted = true;
  }
}

HeadlessCompositor::~HeadlessCompositor() {
  Kill();
  if (!fRuntime.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(fRuntime, ignored);
  }
}

void HeadlessCompositor::Kill() {
  if (fPid <= 0) return;
  const pid_t pid = fPid;
  fPid = -1;
  ::kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      // What it started (Xwayland, a bar) goes with it.
      ::kill(-pid, SIGKILL);
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::string HeadlessCompositor::Log() const { return read_file(fRuntime / "log"); }

std::map<std::string, std::string> HeadlessCompositor::ClientEnv() const {
  return {{"WAYLAND_DISPLAY", Socket()}, {"XDG_RUNTIME_DIR", fRuntime.string()}, {"DISPLAY", ""}};
}

int HeadlessCompositor::Swaymsg(const std::vector<std::string>& args, std::string* out) const {
  std::string socket;
  for (const auto& entry : std::filesystem::directory_iterator(fRuntime))
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
  if (socket.empty()) return -1;
  std::vector<std::string> argv = {"/usr/bin/swaymsg"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, {{"SWAYSOCK", socket}, {"PATH", "/usr/bin:/bin"}}, out);
}

std::vector<std::string> HeadlessCompositor::OutputNames() const {
  std::string out;
  if (Swaymsg({"-t", "get_outputs", "-r"}, &out) != 0) return {};
  // Each output's "name": "HEADLESS-1"; no JSON library for so little.
  std::vector<std::string> names;
  const std::string key = "\"name\": \"";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const size_t start = at + key.size();
    names.push_back(out.substr(start, out.find('"', start) - start));
  }
  return names;
}

bool HeadlessCompositor::WaitForOutputs(size_t count, std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (OutputNames().size() >= count) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(30ms);
  }
}

bool HeadlessCompositor::AddOutput() {
  const size_t before = OutputNames().size();
  return Swaymsg({"create_output"}) == 0 && WaitForOutputs(before + 1, 5s);
}

Canvas HeadlessCompositor::Picture(const std::string& output) const {
  const std::filesystem::path file = fRuntime / ("grim-" + output + ".png");
  std::map<std::string, std::string> env = ClientEnv();
  env.erase("DISPLAY");
  env["PATH"] = "/usr/bin:/bin";
  if (run({"/usr/bin/grim", "-o", output, "-t", "png", "-l", "0", file.string()}, env, nullptr) != 0) return Canvas(1, 1);
  try {
    return read_png(file);
  } catch (...) {
    return Canvas(1, 1);
  }
}

HeadlessCompositor::Inhibitor::Inhibitor(const HeadlessCompositor& compositor) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : compositor.ClientEnv())
    if (!v.empty()) envStrings.push_back(k + "=" + v);
  std::vector<char*> e;
  for (auto& v : envStrings) e.push_back(v.data());
  e.push_back(nullptr);
  char* argv[] = {const_cast<char*>(UMBRA_WAYLAND_PEER), const_cast<char*>("inhibit"), nullptr};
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
  // It says "inhibiting" once its window shows with the inhibitor.
  pollfd ready{out[0], POLLIN, 0};
  char said[16] = {};
  if (::poll(&ready, 1, 5000) > 0 && ::read(out[0], said, sizeof said - 1) > 0)
    fHolding = std::string(said).rfind("inhibiting", 0) == 0;
  ::close(out[0]);
}

HeadlessCompositor::Inhibitor::~Inhibitor() {
  if (fIn >= 0) ::close(fIn);
  if (fPid > 0) ::waitpid(fPid, nullptr, 0);
}

int HeadlessCompositor::MovePointerFar() const {
  std::map<std::string, std::string> env = ClientEnv();
  env.erase("DISPLAY");
  return run({UMBRA_WAYLAND_PEER, "pointer"}, env, nullptr);
}

int HeadlessCompositor::Type(const std::string& text) const {
  std::map<std::string, std::string> env = ClientEnv();
  env.erase("DISPLAY");
  env["PATH"] = "/usr/bin:/bin";
  // Its keyboard is new to the seat: the clients hear of it before the keys.
  return run({"/usr/bin/wtype", "-s", "300", text}, env, nullptr);
}

}  // namespace umbra::test
