// logind's idle inhibitors (`systemd-inhibit --what=idle …`), as the
// service sees them on the system bus. The bus and logind are looked for
// once; when either is missing one line says that its inhibitors are not
// seen, and they are looked for again only when the system bus's socket
// appears or logind comes onto the bus, never at every timeout.
#pragma once

#include <gio/gio.h>

#include <string>

namespace umbra {

class Logind {
 public:
  Logind() = default;
  ~Logind();
  Logind(const Logind&) = delete;
  Logind& operator=(const Logind&) = delete;

  // True when logind says something blocks idle.
  bool IdleInhibited();

 private:
  void Look();
  void Say(const std::string& line);
  void WatchSocket(const std::string& address);
  void Drop();
  static void OnSocket(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self);
  static void OnAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void OnVanished(GDBusConnection*, const gchar*, gpointer self);
  static void OnClosed(GDBusConnection*, gboolean, GError*, gpointer self);

  GDBusConnection* fBus = nullptr;
  gulong fClosedHandler = 0;
  guint fNameWatch = 0;
  GFileMonitor* fSocket = nullptr;
  bool fLooked = false;   // looked since the last sign that something changed
  bool fPresent = false;  // logind is on the bus
  std::string fSaid;      // the last line said, so that it is said once
};

}  // namespace umbra
