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
    bool retry = false;  // a refused close sent again: its reply is only logged
  };

  // A request answered arPending. The room is far more than one call has
  // outstanding at once; when it is full, the oldest is given up.
  void Add(int32_t replyCode, int64_t id, bool retry) {
    if (fCount == kRoom) Drop(0);
    fEntries[fCount++] = {replyCode, id, retry};
  }

  // The request this reply answers, taken out; none when it answers nothing
  // the session waits for. Without an id (a record too short to name one,
  // or a request matched by its code alone) the oldest of that code answers.
  std::optional<Entry> Take(int32_t replyCode, std::optional<int64_t> id) {
    for (uint8_t i = 0; i < fCount; ++i) {
      if (fEntries[i].replyCode != replyCode || (id && fEntries[i].id != *id)) continue;
      const Entry e = fEntries[i];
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
