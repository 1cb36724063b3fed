// Open session numbers to their table entries: open addressing with linear
// probing in one flat array, so a lookup among thousands of sessions touches
// one or two cache lines instead of a chain of heap nodes.
#pragma once

#include <cstdint>
#include <vector>

template <class Value>
class tSessionIndex {
 public:
  Value* Find(int32_t key) {
    if (fCount == 0) return nullptr;
    for (uint32_t i = Home(key);; i = (i + 1) & fMask) {
      Slot& s = fSlots[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  const Value* Find(int32_t key) const { return const_cast<tSessionIndex*>(this)->Find(key); }

  // Inserts a default value when the key is absent; returns the value.
  Value& FindOrAdd(int32_t key, bool& added) {
    if ((fCount + 1) * 2 > fSlots.size()) Grow();
    for (uint32_t i = Home(key);; i = (i + 1) & fMask) {
      Slot& s = fSlots[i];
      if (!s.used) {
        s.used = true;
        s.key = key;
        s.value = Value{};
        ++fCount;
        added = true;
        return s.value;
      }
      if (s.key == key) {
        added = false;
        return s.value;
      }
    }
  }

  void Erase(int32_t key) {
    if (fCount == 0) return;
    uint32_t i = Home(key);
    for (;; i = (i + 1) & fMask) {
      if (!fSlots[i].used) return;
      if (fSlots[i].key == key) break;
    }
    // Backward-shift deletion keeps every probe chain unbroken.
    for (uint32_t j = (i + 1) & fMask; fSlots[j].used; j = (j + 1) & fMask) {
      const uint32_t home = Home(fSlots[j].key);
      const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (!between) {
        fSlots[i] = fSlots[j];
        i = j;
      }
    }
    fSlots[i].used = false;
    --fCount;
  }

  uint32_t Count() const { return fCount; }

 private:
  struct Slot {
    int32_t key = 0;
    bool used = false;
    Value value{};
  };

  uint32_t Home(int32_t key) const {
    // Fibonacci hashing spreads consecutive session numbers: 2^32 over the
    // golden ratio; the lowest bits of the product spread least.
    constexpr uint32_t kGoldenRatio32 = 2654435769u, kLowBitsDropped = 8;
    return (static_cast<uint32_t>(key) * kGoldenRatio32 >> kLowBitsDropped) & fMask;
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(fSlots);
    constexpr std::size_t kFirstSlots = 16;
    fSlots.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    fMask = static_cast<uint32_t>(fSlots.size()) - 1;
    fCount = 0;
    for (Slot& s : old)
      if (s.used) {
        bool added;
        FindOrAdd(s.key, added) = s.value;
      }
  }

  std::vector<Slot> fSlots;
  uint32_t fMask = 0;
  uint32_t fCount = 0;
};
