/*
 * Holds the inhibitions by cookie, beside a count per caller that lets Add check its limit without
 * a scan. Each change updates both maps, so a count equals that caller's entries. A caller holding
 * nothing has no count.
 */
#include "saver/Inhibitions.h"

namespace umbra {

namespace {

std::string bounded(const std::string& text) {
  if (text.size() <= Inhibitions::kTextLimit) return text;
  // Not in the middle of a UTF-8 sequence.
  size_t end = Inhibitions::kTextLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // With a three-byte character at bytes 199 to 201, end steps from 200 to 199 and drops it whole.
  return text.substr(0, end);
}

}  // namespace

uint32_t Inhibitions::Add(const std::string& caller, const std::string& application, const std::string& reason,
                          Refusal* refusal) {
  *refusal = Refusal::kNone;
  if (fEntries.size() >= kTotal) {
    *refusal = Refusal::kAllFull;
    return 0;
  }
  // A new caller gets a count of 0 here, so the total is checked first: that refusal leaves no
  // empty count.
  size_t& held = fPerCaller[caller];
  if (held >= kPerCaller) {
    *refusal = Refusal::kCallerFull;
    return 0;
  }
  while (fNext == 0 || fEntries.count(fNext) != 0) ++fNext;
  // Past 4294967295 the counter wraps to 0, which the loop skips like any cookie still held.
  const uint32_t cookie = fNext++;
  fEntries[cookie] = Entry{cookie, caller, bounded(application), bounded(reason), std::chrono::steady_clock::now()};
  ++held;
  return cookie;
}

bool Inhibitions::Remove(const std::string& caller, uint32_t cookie) {
  const auto it = fEntries.find(cookie);
  if (it == fEntries.end() || it->second.caller != caller) return false;
  fEntries.erase(it);
  if (--fPerCaller[caller] == 0) fPerCaller.erase(caller);
  return true;
}

size_t Inhibitions::RemoveCaller(const std::string& caller) {
  size_t removed = 0;
  for (auto it = fEntries.begin(); it != fEntries.end();) {
    if (it->second.caller == caller) {
      it = fEntries.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  fPerCaller.erase(caller);
  return removed;
}

uint32_t Inhibitions::HeldSeconds(const Entry& entry) {
  const auto held = std::chrono::steady_clock::now() - entry.since;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(held).count());
}

// fNext carries on, so old cookies are not reissued at once.
void Inhibitions::Clear() {
  fEntries.clear();
  fPerCaller.clear();
}

std::vector<Inhibitions::Entry> Inhibitions::All() const {
  std::vector<Entry> all;
  for (const auto& [cookie, entry] : fEntries) all.push_back(entry);
  return all;
}

}  // namespace umbra
