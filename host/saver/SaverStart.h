// How the session starts `umbra saver` for one user, turned on and off by
// `umbra saver --enable` / `--disable`: the systemd user unit
// umbra-saver.service where a user manager runs the graphical session
// (graphical-session.target is active), else an autostart entry
// umbra-saver.desktop in the user's autostart folder. Enabling one removes
// the other, so the two never both start it.
#pragma once

#include <string>

namespace umbra {

// The unit and the file name of the autostart entry.
inline constexpr const char* kSaverUnit = "umbra-saver.service";
inline constexpr const char* kSaverAutostartEntry = "umbra-saver.desktop";
// The option both start the service with: beside a desktop that has a
// screen saver of its own, the service then ends instead of running.
inline constexpr const char* kFromSessionOption = "--from-session";

// Each returns the lines to print, saying what they used; throws a
// HostError (status 1) when systemctl or the file fails.
std::string enable_saver_start();
std::string disable_saver_start();

}  // namespace umbra
