// Expected record images for the byte-for-byte checks: all zero but the size
// and the fields a table names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/wire/wireRecords.h"

namespace it {

struct Field {
  std::size_t offset;
  std::vector<uint8_t> bytes;
};

inline Field I32At(std::size_t off, int32_t v) {
  Field f{off, std::vector<uint8_t>(4)};
  std::memcpy(f.bytes.data(), &v, 4);
  return f;
}
inline Field I64At(std::size_t off, int64_t v) {
  Field f{off, std::vector<uint8_t>(8)};
  std::memcpy(f.bytes.data(), &v, 8);
  return f;
}
inline Field U8At(std::size_t off, uint8_t v) { return Field{off, {v}}; }
inline Field BytesAt(std::size_t off, const std::string& s) {
  return Field{off, std::vector<uint8_t>(s.begin(), s.end())};
}
// A text field as a writer must leave it: the text, then its zero.
inline Field TextAt(std::size_t off, const std::string& s) {
  Field f = BytesAt(off, s);
  f.bytes.push_back(0);
  return f;
}

// Ranges whose content the test cannot know (time stamps, addresses).
struct Skip {
  std::size_t offset, width;
};

inline std::vector<uint8_t> Image(uint32_t size, const std::vector<Field>& fields) {
  std::vector<uint8_t> img(size, 0);
  hs::SetU32(img.data(), 0, size);
  for (const auto& f : fields) std::memcpy(&img.at(f.offset), f.bytes.data(), f.bytes.size());
  return img;
}

// Compares byte by byte; reports the first few differences by offset.
inline std::string Diff(const std::vector<uint8_t>& want, std::vector<uint8_t> got, const std::vector<Skip>& skip) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + ", want " + std::to_string(want.size());
  for (const auto& s : skip)
    for (std::size_t i = s.offset; i < s.offset + s.width && i < got.size(); ++i) got[i] = want[i];
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < want.size() && shown < 6; ++i)
    if (got[i] != want[i]) {
      out += "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " want " + std::to_string(want[i]) + "; ";
      ++shown;
    }
  return out;
}

}  // namespace it
