// The service on the session bus: org.freedesktop.ScreenSaver (the idle
// inhibition interface browsers and players call) and org.umbra.Saver (what
// `umbra saver --status` and the other client options call). The bus code
// lives here; what the calls do is the service's (SaverControl).
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "saver/Inhibitions.h"

namespace umbra {

inline constexpr const char* kSaverBusName = "org.umbra.Saver";
inline constexpr const char* kSaverObjectPath = "/org/umbra/Saver";
inline constexpr const char* kSaverInterface = "org.umbra.Saver";

// What holds the saver off besides the inhibitions of the bus's clients.
struct SaverHold {
  std::string by;    // "the X server"
  std::string what;  // how: "its screen saver is off (xset s off) …"
  uint32_t seconds = 0;  // for how long it has
};

class SaverControl {
 public:
  virtual ~SaverControl() = default;
  virtual bool Active() const = 0;
  virtual void SetActive(bool active) = 0;
  virtual uint32_t ActiveSeconds() const = 0;
  virtual uint32_t IdleSeconds() = 0;
  virtual void UserActivity() = 0;
  virtual void Lock() = 0;
  virtual void Cycle() = 0;
  virtual void Exit() = 0;
  // What runs now: a module's name, "black screen", or "" while waiting.
  virtual std::string Showing() const = 0;
  virtual std::vector<SaverHold> Holds() = 0;
  // Inhibitions started or ended: the service looks at them again.
  virtual void InhibitionsChanged() = 0;
};

// The program that owns org.freedesktop.ScreenSaver on the session bus (a
// desktop's own screen saver): its name, else its bus name; "" when none
// does or there is no session bus.
std::string freedesktop_saver_owner();

class SaverBus {
 public:
  // Connects to the session bus and takes org.umbra.Saver. Throws a
  // HostError when there is no session bus or another service has the name
  // (a second `umbra saver` in the session). `idleHonoursInhibitors`: the
  // session's idle holds off for programs by itself (see SaverSession), as
  // the line says where another program owns org.freedesktop.ScreenSaver.
  // A bus that goes away later takes every inhibition with it (they were
  // its clients'); the service goes on with the X server's idle time, and
  // the names are taken again once a session bus answers.
  SaverBus(SaverControl& control, bool idleHonoursInhibitors);
  ~SaverBus();
  SaverBus(const SaverBus&) = delete;
  SaverBus& operator=(const SaverBus&) = delete;

  // False (after one line on standard error) when another program owns
  // org.freedesktop.ScreenSaver.
  bool OwnsFreedesktopName() const { return fOwnsFreedesktop; }
  // False while the bus is gone.
  bool Connected() const { return fConnection != nullptr; }
  const Inhibitions& inhibitions() const { return fInhibitions; }
  void EmitActiveChanged(bool active);

 private:
  static void OnMethod(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static void OnNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self);
  void Freedesktop(const std::string& sender, const std::string& method, GVariant* parameters,
                   GDBusMethodInvocation* invocation);
  // Inhibit and Throttle: a new cookie of the caller's in `list`, within
  // its limits (`kinds`: "Inhibitions", "Throttles", as the error names
  // them). UnInhibit and UnThrottle: the caller's cookie removed (`kind`:
  // "inhibition", "throttle"). Each answers the call; true when it was done.
  bool Take(Inhibitions& list, const std::string& kinds, const std::string& sender, GVariant* parameters,
            GDBusMethodInvocation* invocation);
  bool Give(Inhibitions& list, const std::string& kind, const std::string& sender, GVariant* parameters,
            GDBusMethodInvocation* invocation);
  void Own(const std::string& sender, const std::string& method, GDBusMethodInvocation* invocation);
  uint32_t RequestName(const char* name);
  // Offers the objects and takes the names on fConnection; throws a
  // HostError when that cannot be done.
  void Offer();
  void Release();
  static void OnClosed(GDBusConnection*, gboolean remotePeerVanished, GError*, gpointer self);
  static gboolean OnRetry(gpointer self);
  static void OnReconnected(GObject*, GAsyncResult* result, gpointer pending);

  struct Pending;  // a connection on its way, which may outlive the bus object

  SaverControl& fControl;
  bool fIdleHonoursInhibitors = false;
  GDBusConnection* fConnection = nullptr;
  GDBusNodeInfo* fNodes = nullptr;
  std::vector<guint> fRegistrations;
  guint fOwnerWatch = 0;
  gulong fClosedHandler = 0;
  guint fRetry = 0;
  Pending* fPending = nullptr;
  bool fOwnsFreedesktop = false;
  Inhibitions fInhibitions;
  Inhibitions fThrottles;  // Throttle's cookies: kept and listed, nothing slowed
};

}  // namespace umbra
