// A session bus of a test's own (dbus-daemon), and a program on it, as a
// video player, a browser or a desktop's own screen saver is.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace umbra::test {

// A session bus of the test's own; at `address` when given, so that one
// started again there is the same bus to its clients.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& address = "") { Start(address); }
  ~PrivateBus() { Stop(); }
  void Start(const std::string& address = "") {
    const std::string command = "dbus-daemon --session --fork --print-address=1 --print-pid=1" +
                                (address.empty() ? "" : " --address=" + address) + " 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return;
    char line[512];
    if (std::fgets(line, sizeof line, out)) fAddress = line;
    if (std::fgets(line, sizeof line, out)) fPid = std::atoi(line);
    ::pclose(out);
    while (!fAddress.empty() && fAddress.back() == '\n') fAddress.pop_back();
  }
  // Ends the bus, and waits until it has gone.
  void Stop() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGTERM);
    for (int i = 0; i < 200 && ::kill(fPid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fPid = -1;
  }
  bool Started() const { return !fAddress.empty() && fPid > 0; }
  const std::string& address() const { return fAddress; }

 private:
  std::string fAddress;
  pid_t fPid = -1;
};

// A program on the bus, as a video player or browser is.
class BusClient {
 public:
  explicit BusClient(const std::string& address) {
    fConnection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~BusClient() { Leave(); }
  bool ok() const { return fConnection != nullptr; }
  void Leave() {
    if (fConnection) {
      g_dbus_connection_close_sync(fConnection, nullptr, nullptr);
      g_object_unref(fConnection);
    }
    fConnection = nullptr;
  }

  // The reply, or nothing with the D-Bus error's name in `error`.
  GVariant* Call(const char* method, GVariant* args, std::string* error = nullptr,
                 const char* path = "/org/freedesktop/ScreenSaver") {
    GError* e = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(fConnection, "org.freedesktop.ScreenSaver", path,
                                                  "org.freedesktop.ScreenSaver", method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &e);
    if (!reply && error) {
      gchar* name = g_dbus_error_get_remote_error(e);
      *error = name ? name : e->message;
      g_free(name);
    }
    g_clear_error(&e);
    return reply;
  }
  bool Active() {
    GVariant* reply = Call("GetActive", nullptr);
    gboolean active = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &active);
      g_variant_unref(reply);
    }
    return active;
  }
  // Takes a name on the bus, as a desktop's own screen saver holds
  // org.freedesktop.ScreenSaver.
  bool Own(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(fConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    guint32 code = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &code);
      g_variant_unref(reply);
    }
    return code == 1;
  }
  uint32_t Inhibit() {
    GVariant* reply = Call("Inhibit", g_variant_new("(ss)", "player", "a video"));
    uint32_t cookie = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &cookie);
      g_variant_unref(reply);
    }
    return cookie;
  }

 private:
  GDBusConnection* fConnection = nullptr;
};

}  // namespace umbra::test
