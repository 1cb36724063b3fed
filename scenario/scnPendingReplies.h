// The tariff requests of a session whose replies are still to come, and what
// a reply must name to be the answer to one of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

class tPendingReplies {
 public:
  struct Entry {
    int32_t replyCode = 0;
    int64_t id = 0;      // the tariff session or service the request named
    int64_t stamp = 0;   // the request's time stamp, as its bits
    bool retry = false;  // a refused close sent again: its reply is only logged
    bool stale = false;  // the same request was sent again since: its reply only closes what it opened
  };

  // A request answered arPending. The room is far more than one call has
  // outstanding at once; when it is full, the oldest is given up.
  void Add(int32_t replyCode, int64_t id, int64_t stamp, bool retry) {
    if (fCount == kRoom) Drop(0);
    fEntries[fCount++] = {replyCode, id, stamp, retry, false};
  }

  void MarkStale(int32_t replyCode) {
    for (uint8_t i = 0; i < fCount; ++i)
      if (fEntries[i].replyCode == replyCode) fEntries[i].stale = true;
  }

  // The request this reply answers, taken out; none when it answers nothing
  // the session waits for. It must name the id and carry the time stamp of
  // its request where it has them; the oldest of that code that does answers.
  std::optional<Entry> Take(int32_t replyCode, std::optional<int64_t> id, std::optional<int64_t> stamp) {
    for (uint8_t i = 0; i < fCount; ++i) {
      const Entry e = fEntries[i];
      if (e.replyCode != replyCode || (id && e.id != *id) || (stamp && e.stamp != *stamp)) continue;
      Drop(i);
      return e;
    }
    return std::nullopt;
  }

  bool Waits(int32_t replyCode) const {
    for (uint8_t i = 0; i < fCount; ++i)
      if (fEntries[i].replyCode == replyCode) return true;
    return false;
  }

 private:
  static constexpr uint8_t kRoom = 8;
  void Drop(uint8_t i) {
    for (uint8_t j = i; j + 1 < fCount; ++j) fEntries[j] = fEntries[j + 1];
    --fCount;
  }
  std::array<Entry, kRoom> fEntries{};
  uint8_t fCount = 0;
};
