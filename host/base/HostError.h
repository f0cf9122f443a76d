// A failure the host reports in one line and ends on.
//
// Usage errors (status 2) are the caller's mistake on the command line and
// come with the usage text; every other failure (status 1) is about a file,
// a plug-in or the system.
#pragma once

#include <stdexcept>
#include <string>

namespace umbra {

class HostError : public std::runtime_error {
 public:
  HostError(int status, const std::string& message) : std::runtime_error(message), fStatus(status) {}
  int status() const { return fStatus; }
  bool IsUsageError() const { return fStatus == 2; }

 private:
  int fStatus;
};

inline HostError usage_error(const std::string& message) { return HostError(2, message); }
inline HostError failure(const std::string& message) { return HostError(1, message); }

}  // namespace umbra
