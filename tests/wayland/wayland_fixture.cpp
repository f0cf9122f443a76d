/*
 * Polling helpers for live tests, and a scoped change of the environment. Both waits look again on
 * each pass until a condition holds or a steady-clock deadline passes, and return a bool, leaving
 * the failure to the caller.
 */
#include "wayland_fixture.h"

#include <poll.h>

#include <cstdlib>

namespace umbra::test {

int64_t count_colour(const Canvas& picture, uint8 r, uint8 g, uint8 b, int tolerance) {
  int64_t n = 0;
  for (int32 y = 0; y < picture.height(); ++y) {
    for (int32 x = 0; x < picture.width(); ++x) {
      const rgb_color c = unpack(picture.at(x, y));
      // A blue of 64 with tolerance 8 takes 56 to 72, both ends included.
      if (std::abs(c.red - r) <= tolerance && std::abs(c.green - g) <= tolerance && std::abs(c.blue - b) <= tolerance)
        ++n;
    }
  }
  return n;
}

bool wait_for_line(UmbraProcess& saver, const std::string& word, int count, std::chrono::milliseconds timeout) {
  const auto until = SteadyClock::now() + timeout;
  for (;;) {
    int seen = 0;
    size_t start = 0;
    const std::string& out = saver.Out();
    // Each pass counts from the start of the output, so lines said before the call count too; a
    // last line still without its newline does not.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = out.substr(start, end - start);
      if (line == word || line.rfind(word + ":", 0) == 0) ++seen;
    }
    if (seen >= count) return true;
    if (SteadyClock::now() >= until || saver.Wait(30ms)) return false;
  }
}

bool wait_for_events(SaverSession& session, std::chrono::milliseconds timeout,
                     const std::function<bool(const SaverSession::Events&)>& want) {
  const auto until = SteadyClock::now() + timeout;
  while (SteadyClock::now() < until) {
    pollfd fd{session.fd(), POLLIN, 0};
    // Events already queued may leave the socket silent, so polling then could waste the wait; 50
    // ms caps each poll so that the deadline is noticed.
    if (!session.Queued()) ::poll(&fd, 1, 50);
    if (want(session.TakeEvents())) return true;
  }
  return false;
}

ScopedEnv::ScopedEnv(const std::map<std::string, std::string>& env) {
  for (const auto& [k, v] : env) {
    const char* was = std::getenv(k.c_str());
    fSaved.emplace_back(k, was ? was : "");
    if (v.empty()) ::unsetenv(k.c_str());
    else ::setenv(k.c_str(), v.c_str(), 1);
  }
}

ScopedEnv::~ScopedEnv() {
  for (const auto& [k, v] : fSaved) {
    if (v.empty()) ::unsetenv(k.c_str());
    else ::setenv(k.c_str(), v.c_str(), 1);
  }
}

}  // namespace umbra::test
