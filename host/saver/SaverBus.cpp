/*
 * Offers the saver on the session bus under two interfaces, and turns calls on them into
 * SaverControl calls and entries in the inhibition and throttle lists. The constructor connects
 * and calls Offer, which registers objects and takes names; OnMethod then sends each call to Own
 * or Freedesktop by its interface. When the bus closes, OnClosed empties the lists and starts a
 * timer, OnRetry connects without blocking, and OnReconnected calls Offer again. Release undoes
 * whatever part of Offer was done, so it serves failure, loss of the bus and destruction alike.
 */
#include "saver/SaverBus.h"

#include <cstdio>

#include "base/HostError.h"
#include "base/PrintableText.h"

namespace umbra {

namespace {

constexpr const char* kFreedesktopName = "org.freedesktop.ScreenSaver";
constexpr const char* kFreedesktopInterface = "org.freedesktop.ScreenSaver";
// Where clients look for it: the first is the freedesktop interface's own path, the
// second what older clients call.
constexpr const char* kFreedesktopPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

// GDBus checks every call's arguments against these before the service
// sees it: a call with wrong types gets org.freedesktop.DBus.Error.InvalidArgs.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg name="application_name" type="s" direction="in"/>
      <arg name="reason_for_inhibit" type="s" direction="in"/>
      <arg name="cookie" type="u" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg name="cookie" type="u" direction="in"/>
    </method>
    <method name="GetActive">
      <arg name="active" type="b" direction="out"/>
    </method>
    <method name="SetActive">
      <arg name="active" type="b" direction="in"/>
      <arg name="success" type="b" direction="out"/>
    </method>
    <method name="GetActiveTime">
      <arg name="seconds" type="u" direction="out"/>
    </method>
    <method name="GetSessionIdleTime">
      <arg name="seconds" type="u" direction="out"/>
    </method>
    <method name="SimulateUserActivity"/>
    <method name="Lock"/>
    <method name="Throttle">
      <arg name="application_name" type="s" direction="in"/>
      <arg name="reason_for_throttle" type="s" direction="in"/>
      <arg name="cookie" type="u" direction="out"/>
    </method>
    <method name="UnThrottle">
      <arg name="cookie" type="u" direction="in"/>
    </method>
    <signal name="ActiveChanged">
      <arg name="active" type="b"/>
    </signal>
  </interface>
  <interface name="org.umbra.Saver">
    <method name="Status">
      <arg name="active" type="b" direction="out"/>
      <arg name="active_seconds" type="u" direction="out"/>
      <arg name="idle_seconds" type="u" direction="out"/>
      <arg name="showing" type="s" direction="out"/>
      <arg name="inhibitors" type="a(sssu)" direction="out"/>
      <arg name="holds" type="a(ssu)" direction="out"/>
      <arg name="throttles" type="a(sssu)" direction="out"/>
    </method>
    <method name="Activate"/>
    <method name="Deactivate"/>
    <method name="Cycle"/>
    <method name="Lock"/>
    <method name="Exit"/>
  </interface>
</node>
)xml";

std::string gerror_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// A connection of the service's own rather than GIO's shared one: once
// the bus goes, the shared one stays closed for the process's life.
constexpr GDBusConnectionFlags kConnectionFlags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

// How often a bus that went is looked for again.
constexpr guint kRetrySeconds = 2;

void say(const std::string& line) {
  std::fprintf(stderr, "umbra: %s\n", line.c_str());
  std::fflush(stderr);
}

// A call to the bus itself; nullptr on any error.
GVariant* call_bus(GDBusConnection* connection, const char* method, const char* name, const char* type) {
  return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, g_variant_new("(s)", name),
                                     G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
}

// The owner of org.freedesktop.ScreenSaver on `connection`'s bus: its
// process's name and its bus name, or its bus name alone; "" for none.
std::string freedesktop_owner_on(GDBusConnection* connection) {
  std::string owner;
  // GetNameOwner is answered with an error when nobody owns the name, which arrives here as
  // nullptr and leaves owner empty.
  if (GVariant* reply = call_bus(connection, "GetNameOwner", kFreedesktopName, "(s)")) {
    const gchar* unique = nullptr;
    // The & in the format borrows: unique points into reply, which is why reply is released only
    // at the end.
    g_variant_get(reply, "(&s)", &unique);
    owner = unique;
    if (GVariant* pid = call_bus(connection, "GetConnectionUnixProcessID", unique, "(u)")) {
      guint32 process = 0;
      g_variant_get(pid, "(u)", &process);
      g_variant_unref(pid);
      gchar* comm = nullptr;
      if (g_file_get_contents(("/proc/" + std::to_string(process) + "/comm").c_str(), &comm, nullptr, nullptr)) {
        // comm ends in a newline, which g_strstrip cuts off in place; ":1.42" run by "locksaver"
        // becomes "locksaver (:1.42)".
        std::string name = g_strstrip(comm);
        // Any process names itself: printed, it must not forge a line.
        if (!name.empty()) owner = printable(name) + " (" + owner + ")";
      }
      g_free(comm);
    }
    g_variant_unref(reply);
  }
  return owner;
}

}  // namespace

std::string freedesktop_saver_owner() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  g_clear_error(&error);
  // Opens a connection for this one question, so it works without a SaverBus; no session bus and
  // no owner both give an empty string.
  GDBusConnection* connection =
      address != nullptr ? g_dbus_connection_new_for_address_sync(address, kConnectionFlags, nullptr, nullptr, nullptr)
                         : nullptr;
  g_free(address);
  if (connection == nullptr) return "";
  const std::string owner = freedesktop_owner_on(connection);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  return owner;
}

// Data of one connection attempt, allocated apart from SaverBus because the asynchronous callback
// can come after the bus object is destroyed. OnReconnected deletes it, whichever way the attempt
// ends.
struct SaverBus::Pending {
  SaverBus* bus;  // null once the bus object is gone
  GCancellable* cancellable;
};

SaverBus::SaverBus(SaverControl& control, bool idleHonoursInhibitors)
    : fControl(control), fIdleHonoursInhibitors(idleHonoursInhibitors) {
  // Kept for the object's whole life, because Offer looks the interfaces up in it again after each
  // reconnection.
  fNodes = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  try {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr)
      fConnection = g_dbus_connection_new_for_address_sync(address, kConnectionFlags, nullptr, nullptr, &error);
    g_free(address);
    if (fConnection == nullptr) throw failure("no session bus: " + gerror_text(error));
    Offer();
  } catch (...) {
    // C++ runs no destructor for an object whose constructor throws, so what Offer had set up so
    // far is undone by hand.
    Release();
    g_dbus_node_info_unref(fNodes);
    throw;
  }
}

// Needs a fresh fConnection with nothing registered. It may throw halfway, with each id stored as
// soon as it is known, and relies on its caller to call Release then. Losing the freedesktop name
// to another program is not an error; losing the service's own name is.
void SaverBus::Offer() {
  GError* error = nullptr;
  static const GDBusInterfaceVTable vtable = {OnMethod, nullptr, nullptr, {nullptr}};
  GDBusInterfaceInfo* own = g_dbus_node_info_lookup_interface(fNodes, kSaverInterface);
  GDBusInterfaceInfo* freedesktop = g_dbus_node_info_lookup_interface(fNodes, kFreedesktopInterface);
  fClosedHandler = g_signal_connect(fConnection, "closed", G_CALLBACK(OnClosed), this);
  // The object is registered before the name is asked for, so a client that sees the name appear
  // finds the object behind it.
  const guint ownId =
      g_dbus_connection_register_object(fConnection, kSaverObjectPath, own, &vtable, this, nullptr, &error);
  if (ownId == 0) throw failure("cannot offer " + std::string(kSaverObjectPath) + ": " + gerror_text(error));
  fRegistrations.push_back(ownId);
  // Our own name first: it is what tells a second service in the session
  // that one runs already.
  const uint32_t reply = RequestName(kSaverBusName);
  if (reply != 1) {
    throw failure(std::string("an umbra saver already runs in this session (") + kSaverBusName +
                  " is taken on the session bus)");
  }
  for (const char* path : kFreedesktopPaths) {
    const guint id = g_dbus_connection_register_object(fConnection, path, freedesktop, &vtable, this, nullptr, &error);
    if (id == 0) throw failure("cannot offer " + std::string(path) + ": " + gerror_text(error));
    fRegistrations.push_back(id);
  }
  // No name filter is given, so changes of each name arrive and OnNameOwnerChanged sorts them.
  // Subscribed before the freedesktop name is taken, so the departure of an early client is not
  // missed.
  fOwnerWatch = g_dbus_connection_signal_subscribe(fConnection, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                   "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, OnNameOwnerChanged, this, nullptr);
  // A failed call throws out of Offer even here; only a refusal leads into the branch below.
  fOwnsFreedesktop = RequestName(kFreedesktopName) == 1;
  if (!fOwnsFreedesktop) {
    std::string owner = freedesktop_owner_on(fConnection);
    if (owner.empty()) owner = "another program";
    // A desktop's own saver (KDE Plasma's session has one): its callers'
    // inhibitions go to it, while a compositor's idle still honours the
    // idle inhibitors of the desktop's programs.
    if (fIdleHonoursInhibitors)
      std::fprintf(stderr, "umbra: %s owns %s on the session bus; the saver runs on the Wayland compositor's idle, "
                   "which honours the desktop's own inhibitions (its programs' idle inhibitors)\n", owner.c_str(),
                   kFreedesktopName);
    else
      std::fprintf(stderr, "umbra: %s owns %s on the session bus; running without it (no idle "
                   "inhibition by other programs)\n", owner.c_str(), kFreedesktopName);
  }
}

SaverBus::~SaverBus() {
  if (fRetry != 0) g_source_remove(fRetry);
  if (fPending) {
    // An attempt still under way is cut loose and cancelled, not freed: its callback comes later,
    // sees a null bus and frees the data itself.
    fPending->bus = nullptr;
    g_cancellable_cancel(fPending->cancellable);
  }
  Release();
  g_dbus_node_info_unref(fNodes);
}

// Returns at once without a connection, so it can be called twice, and copes with ids that were
// never set. The lists of inhibitions are left to the caller.
void SaverBus::Release() {
  if (fConnection == nullptr) return;
  // Taken off before the close below, or closing our own connection would call OnClosed and start
  // the retry timer.
  if (fClosedHandler != 0) g_signal_handler_disconnect(fConnection, fClosedHandler);
  if (fOwnerWatch != 0) g_dbus_connection_signal_unsubscribe(fConnection, fOwnerWatch);
  for (guint id : fRegistrations) g_dbus_connection_unregister_object(fConnection, id);
  if (!g_dbus_connection_is_closed(fConnection)) {
    // Queued messages, such as the last replies and signals, go out before the connection is
    // closed; on a closed one both steps are skipped.
    g_dbus_connection_flush_sync(fConnection, nullptr, nullptr);
    g_dbus_connection_close_sync(fConnection, nullptr, nullptr);
  }
  g_object_unref(fConnection);
  // Reset so that Offer can fill them again for the next connection.
  fClosedHandler = 0;
  fOwnerWatch = 0;
  fRegistrations.clear();
  fConnection = nullptr;
  fOwnsFreedesktop = false;
}

void SaverBus::OnClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
  auto* bus = static_cast<SaverBus*>(self);
  const size_t held = bus->fInhibitions.All().size();
  bus->Release();
  say("the session bus went away; " + std::to_string(held) + (held == 1 ? " inhibition" : " inhibitions") +
      " dropped, the saver goes on with the X server's idle time and looks for a bus every " +
      std::to_string(kRetrySeconds) + " s");
  // Its clients went with it: nothing they asked for holds any more.
  bus->fInhibitions.Clear();
  bus->fThrottles.Clear();
  bus->fRetry = g_timeout_add_seconds(kRetrySeconds, OnRetry, bus);
  // Told last, when the lists are already empty, so that anything it reads from here is the new
  // state.
  bus->fControl.InhibitionsChanged();
}

gboolean SaverBus::OnRetry(gpointer self) {
  auto* bus = static_cast<SaverBus*>(self);
  // The timer keeps turning while an attempt runs; fPending allows one at a time, however long the
  // bus takes to answer.
  if (bus->fPending) return G_SOURCE_CONTINUE;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return G_SOURCE_CONTINUE;
  // Without waiting: a bus that accepts but does not answer must not hold
  // the service up.
  bus->fPending = new Pending{bus, g_cancellable_new()};
  // From here the callback owns the Pending, and the destructor may only detach and cancel it.
  g_dbus_connection_new_for_address(address, kConnectionFlags, nullptr, bus->fPending->cancellable, OnReconnected,
                                    bus->fPending);
  g_free(address);
  return G_SOURCE_CONTINUE;
}

void SaverBus::OnReconnected(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  SaverBus* bus = pending->bus;
  // Finished before bus is checked, because a connection may have been made in spite of the cancel
  // and would otherwise leak.
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, nullptr);
  g_object_unref(pending->cancellable);
  delete pending;
  if (bus == nullptr) {
    if (connection) g_object_unref(connection);
    return;
  }
  bus->fPending = nullptr;
  if (connection == nullptr) return;  // tried again at the next turn
  // The timer stops before Offer is tried, so a refusal there is final: with no connection,
  // nothing calls OnRetry again.
  g_source_remove(bus->fRetry);
  bus->fRetry = 0;
  bus->fConnection = connection;
  try {
    bus->Offer();
    say("a session bus is back; the saver serves it again");
  } catch (const HostError& e) {
    // Another service took the names meanwhile: it serves that bus.
    bus->Release();
    say(std::string(e.what()) + "; the saver goes on without the bus");
  }
}

// 1: we own it now; 3: another has it (and we do not queue for it).
uint32_t SaverBus::RequestName(const char* name) {
  constexpr guint32 kDoNotQueue = 4;
  GError* error = nullptr;
  // The reply code is the caller's to judge, while a call that fails or takes over 5000 ms throws.
  GVariant* reply = g_dbus_connection_call_sync(fConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", name, kDoNotQueue), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (reply == nullptr) throw failure(std::string("cannot take ") + name + " on the session bus: " + gerror_text(error));
  guint32 code = 0;
  g_variant_get(reply, "(u)", &code);
  g_variant_unref(reply);
  return code;
}

// Silent unless the freedesktop name is ours, since listeners take the signal as coming from that
// name's owner. It is sent on both paths because a client may listen on either; the flush does not
// wait.
void SaverBus::EmitActiveChanged(bool active) {
  if (fConnection == nullptr || !fOwnsFreedesktop) return;
  for (const char* path : kFreedesktopPaths) {
    g_dbus_connection_emit_signal(fConnection, nullptr, path, kFreedesktopInterface, "ActiveChanged",
                                  g_variant_new("(b)", active), nullptr);
  }
  g_dbus_connection_flush(fConnection, nullptr, nullptr, nullptr);
}

// Receives the calls of both interfaces, which share one vtable. Whatever branch is taken must
// answer the invocation exactly once, or the client waits until its timeout.
void SaverBus::OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar* interface,
                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* bus = static_cast<SaverBus*>(self);
  const std::string who = sender ? sender : "";
  if (std::string(interface) == kSaverInterface) bus->Own(who, method, invocation);
  else bus->Freedesktop(who, method, parameters, invocation);
}

// Each inhibition that is taken or given back is followed by InhibitionsChanged, after the reply;
// refused calls change nothing and notify nobody. Throttles are listed by Status but notify nobody
// either.
void SaverBus::Freedesktop(const std::string& sender, const std::string& method, GVariant* parameters,
                           GDBusMethodInvocation* invocation) {
  if (method == "Inhibit") {
    if (Take(fInhibitions, "Inhibitions", sender, parameters, invocation)) fControl.InhibitionsChanged();
  } else if (method == "UnInhibit") {
    if (Give(fInhibitions, "inhibition", sender, parameters, invocation)) fControl.InhibitionsChanged();
  } else if (method == "Throttle") {
    // Asked by programs that play something while the saver shows; the
    // modules go on at their own pace (--status says so).
    Take(fThrottles, "Throttles", sender, parameters, invocation);
  } else if (method == "UnThrottle") {
    Give(fThrottles, "throttle", sender, parameters, invocation);
  } else if (method == "GetActive") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", fControl.Active()));
  } else if (method == "SetActive") {
    gboolean active = FALSE;
    // GDBus has already checked the arguments against the introspection, so the format cannot
    // mismatch.
    g_variant_get(parameters, "(b)", &active);
    fControl.SetActive(active);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
  } else if (method == "GetActiveTime") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", fControl.ActiveSeconds()));
  } else if (method == "GetSessionIdleTime") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", fControl.IdleSeconds()));
  } else if (method == "SimulateUserActivity") {
    fControl.UserActivity();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (method == "Lock") {
    fControl.Lock();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    // GDBus turns away methods missing from the introspection; this answers one that is listed
    // there but has no branch above.
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method.c_str());
  }
}

// Serves inhibitions and throttles alike. A cookie of 0 from Add means a refusal, so 0 is never
// handed out; true is returned only after a cookie was sent.
bool SaverBus::Take(Inhibitions& list, const std::string& kinds, const std::string& sender, GVariant* parameters,
                    GDBusMethodInvocation* invocation) {
  const gchar* application = nullptr;
  const gchar* reason = nullptr;
  // Both texts are borrowed from parameters and hold only as long as it does.
  g_variant_get(parameters, "(&s&s)", &application, &reason);
  Inhibitions::Refusal refusal;
  const uint32_t cookie = list.Add(sender, application, reason, &refusal);
  if (cookie == 0) {
    // kinds serves twice: "Throttles" ends the error name "TooManyThrottles", and with its first
    // letter lowered it reads "throttles" in the message.
    std::string lower = kinds;
    lower[0] = static_cast<char>(g_ascii_tolower(lower[0]));
    const std::string message = refusal == Inhibitions::Refusal::kCallerFull
                                    ? "this client holds " + std::to_string(Inhibitions::kPerCaller) + " " + lower +
                                          " already"
                                    : std::to_string(Inhibitions::kTotal) + " " + lower + " are held already";
    g_dbus_method_invocation_return_dbus_error(invocation, ("org.freedesktop.ScreenSaver.Error.TooMany" + kinds).c_str(),
                                               message.c_str());
    return false;
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
  return true;
}

// Hands Remove the sender along with the cookie. When that finds nothing, the client gets an error
// and the caller false, so no change is announced.
bool SaverBus::Give(Inhibitions& list, const std::string& kind, const std::string& sender, GVariant* parameters,
                    GDBusMethodInvocation* invocation) {
  guint32 cookie = 0;
  g_variant_get(parameters, "(u)", &cookie);
  if (!list.Remove(sender, cookie)) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.ScreenSaver.Error.UnknownCookie",
        ("no " + kind + " of this client has the cookie " + std::to_string(cookie)).c_str());
    return false;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
  return true;
}

// Status answers with data; the other methods answer empty first and act afterwards, the reverse
// of Freedesktop's order for SetActive and Lock.
void SaverBus::Own(const std::string&, const std::string& method, GDBusMethodInvocation* invocation) {
  if (method == "Status") {
    // Texts from other programs: only valid UTF-8 goes out on the bus.
    auto valid = [](const std::string& text) {
      gchar* v = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
      std::string out = v;
      g_free(v);
      return out;
    };
    // Turns one list into an a(sssu) value. The builder copies the strings as they are added, so
    // the temporaries from valid may end with each statement.
    auto entries = [&](const Inhibitions& held) {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("a(sssu)"));
      for (const Inhibitions::Entry& e : held.All())
        g_variant_builder_add(&list, "(sssu)", valid(e.application).c_str(), valid(e.reason).c_str(),
                              e.caller.c_str(), held.HeldSeconds(e));
      return g_variant_builder_end(&list);
    };
    GVariantBuilder holds;
    g_variant_builder_init(&holds, G_VARIANT_TYPE("a(ssu)"));
    for (const SaverHold& h : fControl.Holds())
      g_variant_builder_add(&holds, "(ssu)", h.by.c_str(), h.what.c_str(), h.seconds);
    // The format follows the order of Status's out arguments. "@a(sssu)" takes a finished value,
    // as entries returns, while plain "a(ssu)" takes a pointer to a builder and closes it.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(buus@a(sssu)a(ssu)@a(sssu))", fControl.Active(), fControl.ActiveSeconds(),
                                  fControl.IdleSeconds(), fControl.Showing().c_str(), entries(fInhibitions), &holds,
                                  entries(fThrottles)));
    return;
  }
  // Each answers first, so that the client is not kept waiting by what
  // follows (stopping a module takes up to a few seconds).
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Queuing alone is not enough: the reply must have left before Exit or a long stop begins.
  g_dbus_connection_flush_sync(fConnection, nullptr, nullptr);
  if (method == "Activate") fControl.SetActive(true);
  else if (method == "Deactivate") fControl.SetActive(false);
  else if (method == "Cycle") fControl.Cycle();
  else if (method == "Lock") fControl.Lock();
  else if (method == "Exit") fControl.Exit();
}

void SaverBus::OnNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self) {
  auto* bus = static_cast<SaverBus*>(self);
  const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  // The signal carries name, old owner and new owner. (":1.42", ":1.42", "") is a client leaving
  // and goes on; (":1.43", "", ":1.43") is one arriving and stops at the new owner; a well-known
  // name stops at its first letter.
  g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
  // A unique name that leaves the bus: its caller is gone.
  if (name[0] != ':' || newOwner[0] != '\0') return;
  bus->fThrottles.RemoveCaller(name);
  // Only a caller that held an inhibition makes a difference worth telling; its throttles go
  // without notice.
  if (bus->fInhibitions.RemoveCaller(name) > 0) bus->fControl.InhibitionsChanged();
}

}  // namespace umbra
