// The work one phrase's expansion may do. Named macros may fan out (A=@A,@A
// doubles at every level), so nesting alone does not bound it; these bounds
// lie far above any real prompt and keep every phrase of any voice file to
// milliseconds on the worker thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace phrase {

struct ExpansionBound {
  uint32_t substitutions;  // named macros and macro calls expanded
  uint32_t items;          // items read from the phrase and every text it expands
  std::size_t bytes;       // text read, words looked up and results built
};
inline constexpr ExpansionBound kExpansionBound{4096, 16384, std::size_t{1} << 18};

// The work spent so far in one phrase's expansion.
class tExpansionBudget {
 public:
  bool Exhausted() const { return fExhausted; }
  // Each returns false, and stays exhausted, once the bound is passed.
  bool Item(std::size_t bytes) { return Items(1, bytes); }
  bool Items(uint32_t count, std::size_t bytes) { return Spend(fItems, count, kExpansionBound.items, bytes); }
  bool Substitution() { return Spend(fSubstitutions, 1, kExpansionBound.substitutions, 0); }
  bool Bytes(std::size_t bytes) { return Spend(fSubstitutions, 0, kExpansionBound.substitutions, bytes); }

 private:
  bool Spend(uint32_t& count, uint32_t more, uint32_t bound, std::size_t bytes) {
    if (fExhausted) return false;
    count = more < bound ? count + more : bound + 1;
    fBytes += bytes < kExpansionBound.bytes ? bytes : kExpansionBound.bytes;
    if (count > bound || fBytes > kExpansionBound.bytes) fExhausted = true;
    return !fExhausted;
  }

  uint32_t fSubstitutions = 0;
  uint32_t fItems = 0;
  std::size_t fBytes = 0;
  bool fExhausted = false;
};

}  // namespace phrase
