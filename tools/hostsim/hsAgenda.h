// The virtual-time agenda: the actions of a run by instant and, within an
// instant, in the order of the window (the action) that scheduled them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace hs {

// Where an action waits: its instant, the window that scheduled it and its
// place among that window's actions.
struct AgendaKey {
  int64_t ms;
  uint64_t window, sub;
};

// Actions at one instant run in the order of the window that scheduled
// them, then of scheduling within it. A window is one action of the run and
// what it traced; an action scheduled outside every window is a window of
// its own, after every window so far. So the order does not depend on when
// the windows' work was done, only on which window did it.
template <class Action>
class Agenda {
 public:
  struct Entry {
    int64_t ms = 0;
    uint64_t window = 0, sub = 0;
    Action what{};
  };
  struct Window {
    uint64_t id;
    uint64_t nextSub = 0;
    std::vector<std::string> trace;
  };

  // Puts an action at e.ms, in the current window or in one of its own.
  AgendaKey Put(Entry&& e) {
    if (fCurrent >= 0) {
      Window& w = fWindows[static_cast<std::size_t>(fCurrent)];
      e.window = w.id;
      e.sub = w.nextSub++;
    } else {
      e.window = ++fLastWindow;
      e.sub = 0;
    }
    uint32_t slot;
    if (fFreeSlots.empty()) {
      slot = static_cast<uint32_t>(fSlots.size());
      fSlots.push_back(std::move(e));
    } else {
      slot = fFreeSlots.back();
      fFreeSlots.pop_back();
      fSlots[slot] = std::move(e);
    }
    const Entry& put = fSlots[slot];
    uint32_t bucket = BucketAt(put.ms);
    if (bucket == kNoBucket) {
      if (fFreeBuckets.empty()) {
        bucket = static_cast<uint32_t>(fBuckets.size());
        fBuckets.emplace_back();
      } else {
        bucket = fFreeBuckets.back();
        fFreeBuckets.pop_back();
      }
      fBuckets[bucket].ms = put.ms;
      uint32_t& cell = fCells[CellOf(put.ms)];
      if (cell == kNoBucket) cell = bucket;
      else fFarBucketAt.emplace(put.ms, bucket);
      fInstants.push_back(Instant{put.ms, bucket});
      std::push_heap(fInstants.begin(), fInstants.end(), std::greater<>());
    }
    fBuckets[bucket].Add(Due{put.window, put.sub, slot});
    return AgendaKey{put.ms, put.window, put.sub};
  }

  // The action put under `key` will not run; nothing when it has run already.
  void Drop(const AgendaKey& key) {
    const uint32_t bucket = BucketAt(key.ms);
    if (bucket == kNoBucket) return;
    Bucket& b = fBuckets[bucket];
    Due* found = b.inOrder.Find(key);
    if (found == nullptr) found = b.late.Find(key);
    if (found == nullptr || found->slot == kNoSlot) return;
    fSlots[found->slot] = Entry{};
    fFreeSlots.push_back(found->slot);
    found->slot = kNoSlot;  // skipped when its turn comes; the order of the rest stays
  }

  // Drops emptied instants at the front; true when an action waits.
  bool Ready() {
    while (!fInstants.empty()) {
      if (fBuckets[fInstants.front().bucket].Front() != nullptr) return true;
      ReleaseFront();
    }
    return false;
  }
  // The next action and its instant, after Ready() said there is one.
  int64_t NextMs() const { return fInstants.front().ms; }
  const Entry& Next() const {
    const auto* run = Bucket::Pick(fBuckets[fInstants.front().bucket]);
    return fSlots[run->due[run->next].slot];
  }
  // Takes the next action out (one waits).
  Entry Take() {
    Ready();  // the front is an action that will run
    const Instant front = fInstants.front();
    Bucket& b = fBuckets[front.bucket];
    Run& run = *Bucket::Pick(b);
    const uint32_t slot = run.due[run.next++].slot;
    if (b.Taken()) ReleaseFront();
    Entry next = std::move(fSlots[slot]);
    fFreeSlots.push_back(slot);
    return next;
  }

  // Windows since the last CloseWindows, by index; the current one, -1 none.
  int Open() {
    fWindows.push_back(Window{++fLastWindow, 0, {}});
    fCurrent = static_cast<int>(fWindows.size()) - 1;
    return fCurrent;
  }
  int Current() const { return fCurrent; }
  void Enter(int index) { fCurrent = index; }
  Window& WindowAt(int index) { return fWindows[static_cast<std::size_t>(index)]; }
  std::size_t WindowCount() const { return fWindows.size(); }
  // The windows' trace lines in window order, an emptied line left out; then no window.
  void CloseWindows(std::vector<std::string>& trace) {
    for (auto& w : fWindows)
      for (auto& line : w.trace)
        if (!line.empty()) trace.push_back(std::move(line));
    fWindows.clear();
    fCurrent = -1;
  }

  // About how many heap bytes the agenda holds; `perAction`: what an action
  // holds beyond its own size.
  std::size_t ApproxBytes(std::size_t perAction) const {
    constexpr std::size_t kTreeNode = 16;
    std::size_t n = fSlots.capacity() * (sizeof(Entry) + perAction) + fFreeSlots.capacity() * sizeof(uint32_t) +
                    fInstants.capacity() * sizeof(Instant) + fCells.capacity() * sizeof(uint32_t) +
                    fFarBucketAt.size() * (kTreeNode + 16);
    for (const auto& b : fBuckets) n += sizeof(b) + (b.inOrder.due.capacity() + b.late.due.capacity()) * sizeof(Due);
    return n;
  }

 private:
  // The actions of one instant wait in one bucket, in order of (window,
  // sub); a small heap orders the instants. A step touches the few actions
  // of its instant, not a heap over every action of the run. What each one
  // does waits in its slot.
  static constexpr uint32_t kNoSlot = UINT32_MAX;  // an action taken out before its turn
  struct Due {
    uint64_t window, sub;
    uint32_t slot;
    bool operator<(const Due& o) const { return window != o.window ? window < o.window : sub < o.sub; }
  };
  // Actions in order, the first `next` of them taken.
  struct Run {
    std::vector<Due> due;
    std::size_t next = 0;
    bool Waits() {
      while (next < due.size() && due[next].slot == kNoSlot) ++next;
      return next < due.size();
    }
    Due* Find(const AgendaKey& key) {
      const Due probe{key.window, key.sub, 0};
      auto it = std::lower_bound(due.begin() + static_cast<std::ptrdiff_t>(next), due.end(), probe);
      return it == due.end() || it->window != key.window || it->sub != key.sub ? nullptr : &*it;
    }
    void Clear() {
      // A run that held a crowd (every call's time-out at one moment) gives
      // its room back when its bucket serves another instant.
      if (due.capacity() > kKeptBucketRoom) std::vector<Due>().swap(due);
      else due.clear();
      next = 0;
    }
  };
  // What an instant schedules comes mostly window by window, so most
  // actions join the end of `inOrder`. Those of an earlier window, put
  // while the worker answers it, form a rising run of their own in `late`,
  // and the two are merged as they are taken: inserted in place, each would
  // move every later action of a crowded instant. Only an action before the
  // last of both runs is inserted in place, into `late`.
  struct Bucket {
    int64_t ms = 0;  // the instant it serves
    Run inOrder, late;
    void Add(const Due& d) {
      if (inOrder.due.empty() || !(d < inOrder.due.back())) inOrder.due.push_back(d);
      else if (late.due.empty() || !(d < late.due.back())) late.due.push_back(d);
      else
        late.due.insert(std::upper_bound(late.due.begin() + static_cast<std::ptrdiff_t>(late.next), late.due.end(), d),
                        d);
    }
    // The run whose next action runs first, past dropped ones; null when
    // neither has one.
    Run* Front() {
      inOrder.Waits();
      late.Waits();
      return Pick(*this);
    }
    // The same without passing dropped ones, after Front() found one.
    template <class Self>
    static auto* Pick(Self& b) {
      const bool a = b.inOrder.next < b.inOrder.due.size(), l = b.late.next < b.late.due.size();
      if (!a) return l ? &b.late : nullptr;
      if (!l) return &b.inOrder;
      return b.late.due[b.late.next] < b.inOrder.due[b.inOrder.next] ? &b.late : &b.inOrder;
    }
    bool Taken() const { return inOrder.next == inOrder.due.size() && late.next == late.due.size(); }
  };
  struct Instant {
    int64_t ms;
    uint32_t bucket;
    bool operator>(const Instant& o) const { return ms > o.ms; }
  };
  struct InstantHash {
    std::size_t operator()(int64_t ms) const { return static_cast<std::size_t>(ms ^ (ms >> 32)); }
  };
  static constexpr std::size_t kKeptBucketRoom = 64;
  static constexpr uint32_t kNoBucket = UINT32_MAX;
  static constexpr std::size_t kCells = std::size_t{1} << 17;  // about two minutes of milliseconds

  static std::size_t CellOf(int64_t ms) { return static_cast<std::size_t>(static_cast<uint64_t>(ms) & (kCells - 1)); }
  uint32_t BucketAt(int64_t ms) const {
    const uint32_t cell = fCells[CellOf(ms)];
    if (cell != kNoBucket && fBuckets[cell].ms == ms) return cell;
    if (fFarBucketAt.empty()) return kNoBucket;
    const auto at = fFarBucketAt.find(ms);
    return at == fFarBucketAt.end() ? kNoBucket : at->second;
  }

  // The instant at the front has no action left.
  void ReleaseFront() {
    const Instant front = fInstants.front();
    Bucket& b = fBuckets[front.bucket];
    b.inOrder.Clear();  // the bucket is used again for another instant
    b.late.Clear();
    fFreeBuckets.push_back(front.bucket);
    uint32_t& cell = fCells[CellOf(front.ms)];
    if (cell == front.bucket) cell = kNoBucket;
    else fFarBucketAt.erase(front.ms);
    std::pop_heap(fInstants.begin(), fInstants.end(), std::greater<>());
    fInstants.pop_back();
  }

  std::vector<Bucket> fBuckets;
  std::vector<uint32_t> fFreeBuckets;
  // Instant -> its bucket: the cell of the instant's millisecond modulo
  // kCells when it was free as the instant got its bucket, else the map.
  // The instants waiting lie mostly within a couple of minutes ahead, so the
  // map is rarely used; as the only table it cost 6% of a run whose calls
  // arrive spread to the millisecond, a cold node at every put and drop.
  std::vector<uint32_t> fCells = std::vector<uint32_t>(kCells, kNoBucket);
  std::unordered_map<int64_t, uint32_t, InstantHash> fFarBucketAt;
  std::vector<Instant> fInstants;  // a min-heap of the instants with a bucket
  std::vector<Entry> fSlots;
  std::vector<uint32_t> fFreeSlots;
  uint64_t fLastWindow = 0;
  std::vector<Window> fWindows;  // since the last CloseWindows
  int fCurrent = -1;             // the window now tracing and scheduling, -1 none
};

}  // namespace hs
