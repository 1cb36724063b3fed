// The tariff requests of a session whose replies are still to come, and what
// a reply must name to be the answer to one of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

class tPendingReplies {
 public:
  struct Entry {
    int32_t replyCode = 0;
    int64_t id = 0;        // the tariff session or service the request named
    int64_t stamp = 0;     // the request's time stamp, as its bits
    uint32_t attempt = 0;  // the dial attempt that sent it (0: the session itself)
    // A close of what an attempt left that is over (a refused close sent
    // again, a late grant's): its reply is only logged.
    bool finished = false;
    bool retry = false;     // of those, a refused close sent again
    bool waitOver = false;  // no longer waited for; a late reply is still recognised
  };

  // A request answered arPending. None is ever dropped to make room: a
  // forgotten create is a service nobody closes.
  void Add(int32_t replyCode, int64_t id, int64_t stamp, uint32_t attempt, bool finished, bool retry = false) {
    fEntries.push_back({replyCode, id, stamp, attempt, finished || retry, retry, false});
  }

  // The request this reply answers, taken out; none when it answers nothing
  // the session waits for. It must name the id and carry the time stamp of
  // its request where it has them; the oldest of that code that does answers.
  std::optional<Entry> Take(int32_t replyCode, std::optional<int64_t> id, std::optional<int64_t> stamp) {
    const auto it = std::find_if(fEntries.begin(), fEntries.end(), [&](const Entry& e) {
      return e.replyCode == replyCode && (!id || e.id == *id) && (!stamp || e.stamp == *stamp);
    });
    if (it == fEntries.end()) return std::nullopt;
    const Entry e = *it;
    fEntries.erase(it);
    return e;
  }

  bool Waits(int32_t replyCode) const {
    return std::any_of(fEntries.begin(), fEntries.end(),
                       [replyCode](const Entry& e) { return e.replyCode == replyCode && !e.waitOver; });
  }

  // A refused close sent again whose reply is still to come.
  bool WaitsRetried(int32_t replyCode) const {
    return std::any_of(fEntries.begin(), fEntries.end(),
                       [replyCode](const Entry& e) { return e.replyCode == replyCode && e.retry && !e.waitOver; });
  }

  // The wait for these replies is over, but one that still comes is known
  // for what it answers (a late grant is closed, not taken for a stranger).
  void StopWaiting(int32_t replyCode) {
    for (Entry& e : fEntries)
      if (e.replyCode == replyCode) e.waitOver = true;
  }

 private:
  std::vector<Entry> fEntries;
};
