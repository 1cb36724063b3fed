// The virtual-time agenda: the actions of the run by instant, in the order
// of the window that scheduled them.
#include "hsHost.h"

#include <algorithm>

namespace hs {

void Host::Schedule(int64_t ms, int32_t session, std::function<void()> action) {
  Scheduled s = Item(ms, session, Does::Run);
  s.action = std::move(action);
  Schedule(std::move(s));
}

Host::Due Host::Schedule(Scheduled s) {
  if (fContext >= 0) {
    Window& w = fWindows[static_cast<std::size_t>(fContext)];
    s.window = w.id;
    s.sub = w.nextSub++;
  } else {
    s.window = ++fLastWindow;
  }
  uint32_t slot;
  if (fFreeSlots.empty()) {
    slot = static_cast<uint32_t>(fSlots.size());
    fSlots.push_back(std::move(s));
  } else {
    slot = fFreeSlots.back();
    fFreeSlots.pop_back();
    fSlots[slot] = std::move(s);
  }
  const Scheduled& put = fSlots[slot];
  auto [at, added] = fBucketAt.try_emplace(put.ms, 0);
  if (added) {
    if (fFreeBuckets.empty()) {
      at->second = static_cast<uint32_t>(fBuckets.size());
      fBuckets.emplace_back();
    } else {
      at->second = fFreeBuckets.back();
      fFreeBuckets.pop_back();
    }
    fInstants.push_back(Instant{put.ms, at->second});
    std::push_heap(fInstants.begin(), fInstants.end(), std::greater<>());
  }
  Bucket& b = fBuckets[at->second];
  const Due d{put.window, put.sub, slot};
  // Mostly in order already: what an instant schedules comes window by window.
  if (b.due.empty() || !(d < b.due.back())) b.due.push_back(d);
  else b.due.insert(std::upper_bound(b.due.begin() + static_cast<std::ptrdiff_t>(b.next), b.due.end(), d), d);
  if (fWake) fWake->notify_all();
  return d;
}

void Host::Unschedule(int64_t ms, uint64_t window, uint64_t sub) {
  auto at = fBucketAt.find(ms);
  if (at == fBucketAt.end()) return;
  Bucket& b = fBuckets[at->second];
  const Due key{window, sub, 0};
  auto it = std::lower_bound(b.due.begin() + static_cast<std::ptrdiff_t>(b.next), b.due.end(), key);
  if (it == b.due.end() || it->window != window || it->sub != sub) return;
  if (it->slot == kNoSlot) return;
  fSlots[it->slot] = Scheduled{};
  fFreeSlots.push_back(it->slot);
  it->slot = kNoSlot;  // skipped when its turn comes; the order of the rest stays
}

bool Host::DueReady() {
  while (!fInstants.empty()) {
    Bucket& b = fBuckets[fInstants.front().bucket];
    while (b.next < b.due.size() && b.due[b.next].slot == kNoSlot) ++b.next;
    if (b.next < b.due.size()) return true;
    ReleaseFront();
  }
  return false;
}

void Host::ReleaseFront() {
  const Instant front = fInstants.front();
  Bucket& b = fBuckets[front.bucket];
  // A bucket is used again for another instant; one that held a crowd
  // (every call's time-out at one moment) gives its room back.
  if (b.due.capacity() > kKeptBucketRoom) std::vector<Due>().swap(b.due);
  else b.due.clear();
  b.next = 0;
  fFreeBuckets.push_back(front.bucket);
  fBucketAt.erase(front.ms);
  std::pop_heap(fInstants.begin(), fInstants.end(), std::greater<>());
  fInstants.pop_back();
}

Host::Scheduled Host::TakeNextDue() {
  DueReady();  // the front is an action that will run
  const Instant front = fInstants.front();
  Bucket& b = fBuckets[front.bucket];
  const uint32_t slot = b.due[b.next++].slot;
  if (b.next == b.due.size()) ReleaseFront();
  Scheduled next = std::move(fSlots[slot]);
  fFreeSlots.push_back(slot);
  return next;
}

void Host::At(int64_t ms, std::function<void()> action) {
  std::lock_guard<HostLock> hold(fLock);
  Schedule(ms, kEverySession, std::move(action));
}

void Host::AtFor(const std::string& name, int64_t ms, std::function<void()> action) {
  std::lock_guard<HostLock> hold(fLock);
  // The caller's session as it will be then is not known yet: the action
  // looks it up when it is due (see MustFlushBefore).
  auto s = fSessionByName.find(name);
  Schedule(ms, s == fSessionByName.end() ? kEverySession : s->second, std::move(action));
}

}  // namespace hs
