/*
 * Makes one blocking call to the running saver over the session bus and turns the outcome into
 * printed text, an exit status of 0 or a thrown error. The action string goes out unchecked as the
 * method name, with no arguments. Only the reply to Status is unpacked and printed; for other
 * actions, success prints nothing.
 */
#include "saver/SaverClient.h"

#include <gio/gio.h>

#include <cstdio>

#include "base/HostError.h"
#include "saver/SaverBus.h"

namespace umbra {

namespace {

// Shows the two largest units and drops the rest: 125 gives "2m5s", and 3725 gives "1h2m" with its
// 5 seconds cut off.
std::string duration_text(guint32 seconds) {
  if (seconds < 60) return std::to_string(seconds) + "s";
  if (seconds < 3600) return std::to_string(seconds / 60) + "m" + std::to_string(seconds % 60) + "s";
  return std::to_string(seconds / 3600) + "h" + std::to_string(seconds / 60 % 60) + "m";
}

// The wall-clock time `seconds` ago, as "14:05:09".
std::string clock_text(guint32 seconds) {
  GDateTime* now = g_date_time_new_now_local();
  // Converted to a double before the minus sign: negating the unsigned value would wrap to a huge
  // positive offset.
  GDateTime* then = g_date_time_add_seconds(now, -static_cast<gdouble>(seconds));
  gchar* text = g_date_time_format(then, "%H:%M:%S");
  std::string out = text;
  g_free(text);
  g_date_time_unref(then);
  g_date_time_unref(now);
  return out;
}

// The format string must match the reply's type exactly. Strings read with &s point into the
// reply, so they are not freed here and the caller must keep the reply until this returns; the
// three iterators are freed here.
void print_status(GVariant* reply) {
  gboolean active = FALSE;
  guint32 activeSeconds = 0, idleSeconds = 0;
  const gchar* showing = nullptr;
  GVariantIter *inhibitors = nullptr, *holds = nullptr, *throttles = nullptr;
  g_variant_get(reply, "(buu&sa(sssu)a(ssu)a(sssu))", &active, &activeSeconds, &idleSeconds, &showing, &inhibitors,
                &holds, &throttles);
  if (active) std::printf("active for %s: %s\n", duration_text(activeSeconds).c_str(), showing);
  else std::printf("waiting\n");
  std::printf("idle for %s\n", duration_text(idleSeconds).c_str());
  const gchar *application = nullptr, *reason = nullptr, *caller = nullptr;
  guint32 seconds = 0;
  int count = 0;
  while (g_variant_iter_next(inhibitors, "(&s&s&su)", &application, &reason, &caller, &seconds)) {
    std::printf("inhibited by %s (%s) since %s: %s\n", application, caller, clock_text(seconds).c_str(), reason);
    ++count;
  }
  const gchar *by = nullptr, *what = nullptr;
  while (g_variant_iter_next(holds, "(&s&su)", &by, &what, &seconds)) {
    std::printf("held off by %s since %s: %s\n", by, clock_text(seconds).c_str(), what);
    ++count;
  }
  // Throttles are left out of the count, so "not inhibited" can be followed by "throttled by"
  // lines.
  if (count == 0) std::printf("not inhibited\n");
  while (g_variant_iter_next(throttles, "(&s&s&su)", &application, &reason, &caller, &seconds)) {
    std::printf("throttled by %s (%s) since %s: %s (the modules keep their pace)\n", application, caller,
                clock_text(seconds).c_str(), reason);
  }
  g_variant_iter_free(inhibitors);
  g_variant_iter_free(holds);
  g_variant_iter_free(throttles);
}

}  // namespace

int call_saver(const std::string& action) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    const std::string why = error->message;
    g_clear_error(&error);
    throw failure("no umbra saver runs in this session (no session bus: " + why + ")");
  }
  // Without auto-start the bus launches no service for the call, so a missing saver comes back as
  // an error. The wait ends after 5000 ms, which is reported as no answer.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kSaverBusName, kSaverObjectPath, kSaverInterface, action.c_str(), nullptr,
                                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    const bool absent = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    // Copied first, because clearing the error frees its message.
    const std::string why = error->message;
    g_clear_error(&error);
    if (absent) throw failure("no umbra saver runs in this session");
    throw failure("the umbra saver did not answer: " + why);
  }
  if (action == "Status") print_status(reply);
  g_variant_unref(reply);
  return 0;
}

}  // namespace umbra
