// The command-line client of a running `umbra saver`: asks it over the
// session bus (org.umbra.Saver) and prints what it says.
#pragma once

#include <string>

namespace umbra {

// `action` is a method of org.umbra.Saver: Status, Activate, Deactivate,
// Cycle, Lock or Exit. Throws a HostError (status 1) when no service runs in
// the session or the call fails. Returns the exit status.
int call_saver(const std::string& action);

}  // namespace umbra
