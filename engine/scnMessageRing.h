// The manager's message queue: first in, first out, in one ring of slots
// that doubles when full, so a message costs the heap nothing while the ring
// has room. An emptied ring keeps its room for the next burst (a ring grown
// again at every burst of a busy host cost a fifth of the worker's time);
// only one that grew past kKeptSlots (4 MB of messages) is let go then.
#pragma once

#include <cstddef>
#include <vector>

template <class T>
class tMessageRing {
 public:
  static constexpr std::size_t kFirstSlots = 64, kKeptSlots = 65536;

  bool empty() const { return fCount == 0; }
  std::size_t size() const { return fCount; }
  T& front() { return fSlots[fHead]; }
  void pop_front() {
    fHead = (fHead + 1) & (fSlots.size() - 1);
    if (--fCount == 0 && fSlots.size() > kKeptSlots) {
      std::vector<T>().swap(fSlots);
      fHead = 0;
    }
  }
  void push_back(const T& value) {
    NextSlot() = value;
    Commit();
  }
  // The slot the next message takes, to be filled in place: it is queued
  // only by Commit, and the next NextSlot gives the same slot until then.
  T& NextSlot() {
    if (fCount == fSlots.size()) Grow();
    return fSlots[(fHead + fCount) & (fSlots.size() - 1)];
  }
  void Commit() { ++fCount; }

 private:
  void Grow() {
    std::vector<T> bigger(fSlots.empty() ? kFirstSlots : fSlots.size() * 2);
    for (std::size_t i = 0; i < fCount; ++i) bigger[i] = fSlots[(fHead + i) & (fSlots.size() - 1)];
    fSlots.swap(bigger);
    fHead = 0;
  }

  std::vector<T> fSlots;  // a power of two of them, or none
  std::size_t fHead = 0;
  std::size_t fCount = 0;
};
