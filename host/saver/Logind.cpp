/*
 * Answers whether logind reports a block on idle, over a private system bus connection opened at
 * the first question. IdleInhibited calls Look once and then relies on fPresent, which OnAppeared
 * and OnVanished keep up to date from the main loop. When the connection closes, Drop clears the
 * bus state and fLooked stays true, so nothing is retried until OnSocket sees the bus's socket
 * created and clears it. Failures count as not inhibited, so a missing bus or service does not
 * hold idle back.
 */
#include "saver/Logind.h"

#include <cstdio>
#include <cstring>

namespace umbra {

namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";

constexpr GDBusConnectionFlags kConnectionFlags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

}  // namespace

Logind::~Logind() {
  Drop();
  if (fSocket) g_object_unref(fSocket);
}

// Only a repeat of the line said last is held back; a different line in between lets it be said
// again.
void Logind::Say(const std::string& line) {
  if (line == fSaid) return;
  fSaid = line;
  std::fprintf(stderr, "umbra: %s\n", line.c_str());
  std::fflush(stderr);
}

// Leaves fSocket and fLooked alone: the file monitor must outlive the connection to notice the
// bus's return.
void Logind::Drop() {
  if (fNameWatch != 0) g_bus_unwatch_name(fNameWatch);
  fNameWatch = 0;
  if (fBus) {
    g_signal_handler_disconnect(fBus, fClosedHandler);
    g_object_unref(fBus);
  }
  fBus = nullptr;
  fPresent = false;
}

void Logind::WatchSocket(const std::string& address) {
  if (fSocket) return;
  // Only a bus at a path can be seen to appear; the usual one is.
  const std::string prefix = "unix:path=";
  if (address.rfind(prefix, 0) != 0) return;
  // For "unix:path=/run/bus,guid=12" the prefix goes first, then everything from the comma, which
  // leaves "/run/bus".
  std::string path = address.substr(prefix.size());
  path = path.substr(0, path.find(','));
  GFile* file = g_file_new_for_path(path.c_str());
  fSocket = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
  g_object_unref(file);
  if (fSocket) g_signal_connect(fSocket, "changed", G_CALLBACK(OnSocket), this);
}

void Logind::Look() {
  // Set before anything can fail, so a failed look is not repeated at the next question.
  fLooked = true;
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (address == nullptr) {
    Say("no system bus (" + take_message(error) + "): logind's idle inhibitors are not seen");
    return;
  }
  const std::string where = address;
  fBus = g_dbus_connection_new_for_address_sync(address, kConnectionFlags, nullptr, nullptr, &error);
  g_free(address);
  if (fBus == nullptr) {
    Say("no system bus (" + take_message(error) + "): logind's idle inhibitors are not seen until one appears");
    WatchSocket(where);
    return;
  }
  fClosedHandler = g_signal_connect(fBus, "closed", G_CALLBACK(OnClosed), this);
  // Asked synchronously because the name watch reports only once the main loop runs, while the
  // caller needs fPresent now.
  GVariant* reply = g_dbus_connection_call_sync(fBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kLogindName),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  gboolean has = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &has);
    g_variant_unref(reply);
  }
  fPresent = has;
  if (!fPresent) Say("logind is not on the system bus: its idle inhibitors are not seen until it comes");
  fNameWatch = g_bus_watch_name_on_connection(fBus, kLogindName, G_BUS_NAME_WATCHER_FLAGS_NONE, OnAppeared, OnVanished,
                                              this, nullptr);
}

bool Logind::IdleInhibited() {
  if (!fLooked) Look();
  if (!fPresent) return false;
  // Waits at most 500 ms, and NO_AUTO_START keeps the question from starting logind.
  GVariant* reply = g_dbus_connection_call_sync(
      fBus, kLogindName, "/org/freedesktop/login1", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.login1.Manager", "BlockInhibited"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
  if (reply == nullptr) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  bool idle = false;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
    // A colon-separated list of what is blocked: "sleep:idle".
    gchar** kinds = g_strsplit(g_variant_get_string(value, nullptr), ":", -1);
    // Whole items are compared: "sleep:idle" splits into "sleep" and "idle" and matches,
    // "sleep:shutdown" does not.
    idle = g_strv_contains(kinds, "idle");
    g_strfreev(kinds);
  }
  g_variant_unref(value);
  g_variant_unref(reply);
  return idle;
}

void Logind::OnSocket(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
  auto* logind = static_cast<Logind*>(self);
  // Only clears the flag; the connection is made by Look at the next IdleInhibited.
  if (event == G_FILE_MONITOR_EVENT_CREATED && logind->fBus == nullptr) logind->fLooked = false;
}

void Logind::OnAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<Logind*>(self)->fPresent = true;
}

void Logind::OnVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* logind = static_cast<Logind*>(self);
  // The watch's first word repeats what Look found; a later one is news.
  if (logind->fPresent) logind->Say("logind left the system bus: its idle inhibitors are not seen until it comes back");
  logind->fPresent = false;
}

void Logind::OnClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
  auto* logind = static_cast<Logind*>(self);
  // Also sets fBus to null, without which OnSocket would ignore the new socket.
  logind->Drop();
  logind->Say("the system bus went away: logind's idle inhibitors are not seen until it is back");
  // Looked for again when its socket appears.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (address) logind->WatchSocket(address);
  g_free(address);
}

}  // namespace umbra
