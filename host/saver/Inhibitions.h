// The inhibitions programs hold through org.freedesktop.ScreenSaver: each a
// cookie, the bus name of its caller, an application and a reason. Bounded:
// a caller holds at most kPerCaller, all together at most kTotal.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace umbra {

class Inhibitions {
 public:
  static constexpr size_t kPerCaller = 64;
  static constexpr size_t kTotal = 1024;
  // Longer application names and reasons are cut to this many bytes.
  static constexpr size_t kTextLimit = 200;

  struct Entry {
    uint32_t cookie = 0;
    std::string caller;  // the caller's unique bus name
    std::string application;
    std::string reason;
    std::chrono::steady_clock::time_point since;
  };

  enum class Refusal { kNone, kCallerFull, kAllFull };
  // A new cookie (never 0, not one in use); 0 with the refusal when a limit
  // is reached.
  uint32_t Add(const std::string& caller, const std::string& application, const std::string& reason,
               Refusal* refusal);
  // False when the cookie is not one of this caller's.
  bool Remove(const std::string& caller, uint32_t cookie);
  // Everything the caller held; how many went.
  size_t RemoveCaller(const std::string& caller);
  // Every inhibition, as when the bus their callers used goes away.
  void Clear();

  bool Empty() const { return fEntries.empty(); }
  std::vector<Entry> All() const;
  // For how long the entry has been held, in whole seconds.
  static uint32_t HeldSeconds(const Entry& entry);

 private:
  std::map<uint32_t, Entry> fEntries;
  std::map<std::string, size_t> fPerCaller;
  uint32_t fNext = 1;
};

}  // namespace umbra
