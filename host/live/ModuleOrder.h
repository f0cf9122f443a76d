// Modules one after another in random order: each round is a new shuffle,
// and no module follows itself across rounds. The host's own generator, so
// the modules' random() sequence is theirs alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace umbra {

class ModuleOrder {
 public:
  explicit ModuleOrder(size_t count) : fOrder(count), fEngine(std::random_device{}()) {
    for (size_t i = 0; i < count; ++i) fOrder[i] = i;
    fNext = count;
  }
  size_t Next() {
    if (fNext >= fOrder.size()) {
      const size_t last = fOrder.empty() ? 0 : fOrder.back();
      std::shuffle(fOrder.begin(), fOrder.end(), fEngine);
      if (fOrder.size() > 1 && fOrder.front() == last && fStarted) std::swap(fOrder.front(), fOrder.back());
      fNext = 0;
      fStarted = true;
    }
    return fOrder[fNext++];
  }
  // The next one that is none of `shown` (the modules on the other
  // monitors), while there are enough modules for that.
  size_t NextApartFrom(const std::vector<size_t>& shown) {
    size_t pick = Next();
    for (size_t tries = 1; tries < 2 * fOrder.size() && std::count(shown.begin(), shown.end(), pick) != 0; ++tries)
      pick = Next();
    return pick;
  }

 private:
  std::vector<size_t> fOrder;
  std::mt19937 fEngine;
  size_t fNext;
  bool fStarted = false;
};

}  // namespace umbra
