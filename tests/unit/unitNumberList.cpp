/*
 * Checks three pieces of text handling: a comma-list parser, a decimal writer and a text builder.
 * The parser runs over a table of texts, each with the result, error and stored values it must
 * give, and its whole output array is compared so that unused entries count too. The writer and
 * the builder have no such table: what std::to_string and snprintf give for the same values is the
 * expected text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/scnIntText.h"
#include "core/scnRecord.h"
#include "core/scnTextBuilder.h"

namespace {

struct ListCase {
  const char* text;
  int32_t result;
  int32_t error;
  std::vector<uint16_t> stored;  // the rest must stay 0xFFFF
};

class NumberList : public ::testing::TestWithParam<ListCase> {};

std::string Numbers(int n, const char* tail = "") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? "," : "") + std::to_string(i);
  return s + tail;
}

TEST_P(NumberList, StoresValuesAndMarksTheRest) {
  const ListCase& c = GetParam();
  uint16_t values[kNumberListEntries];
  // No case expects 0x1234, so an entry the parser leaves unwritten fails the loop below.
  std::fill(std::begin(values), std::end(values), 0x1234);
  int32_t err = -1;
  EXPECT_EQ(ParseNumberList(c.text, values, &err), c.result);
  EXPECT_EQ(err, c.error);
  for (int i = 0; i < kNumberListEntries; ++i) {
    uint16_t want = i < static_cast<int>(c.stored.size()) ? c.stored[i] : 0xFFFF;
    EXPECT_EQ(values[i], want) << "entry " << i;
  }
}

// The cases hold only c_str() pointers into these strings, so the strings must live as long as the
// tests run.
const std::string k33 = Numbers(33);
const std::string k32x = Numbers(32, ",x");
const std::string k32 = Numbers(32);
std::vector<uint16_t> First(int n) {
  std::vector<uint16_t> v;
  for (int i = 1; i <= n; ++i) v.push_back(static_cast<uint16_t>(i));
  return v;
}

// Items that are no number are skipped, and so are 65535 and -1, since 0xFFFF marks an unused
// entry; -2 becomes 0xFFFE and stays. Values keep their low 16 bits: 70000 - 65536 = 4464. A list
// of 32 items is whole, but anything after the 32nd, even x, gives aeListTruncated with arOk.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberList,
    ::testing::Values(ListCase{"12, 7 ,x,,65535,-1,3", arOk, aeNone, {12, 7, 3}},
                      ListCase{k33.c_str(), arOk, aeListTruncated, First(32)},
                      ListCase{k32x.c_str(), arOk, aeListTruncated, First(32)},
                      ListCase{k32.c_str(), arOk, aeNone, First(32)}, ListCase{"70000", arOk, aeNone, {4464}},
                      ListCase{"$1F, $ff", arOk, aeNone, {0x1F, 0xFF}}, ListCase{"-2", arOk, aeNone, {0xFFFE}},
                      ListCase{"99999999999", arOk, aeNone, {}}, ListCase{"\"5\"", arOk, aeNone, {5}},
                      ListCase{"", arFailed, aeBadSize, {}}, ListCase{nullptr, arFailed, aeBadSize, {}}));

}  // namespace

namespace {
// The decimal writer the log lines and the debug text use gives what
// std::to_string gives, at the edges of 32 and 64 bits too.
TEST(IntText, WriteDecimalAsToString) {
  // The lowest int64_t is written as -max - 1 because its digits do not fit a positive int64_t
  // literal.
  for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{-1}, int64_t{10}, int64_t{-10}, int64_t{2147483647},
                    int64_t{-2147483647} - 1, int64_t{4294967295}, int64_t{4294967296}, int64_t{-4294967296},
                    int64_t{1000000000000000007}, int64_t{10000000000}, int64_t{4294967296000000001},
                    int64_t{9223372036854775807}, int64_t{-9223372036854775807} - 1}) {
    char buffer[24];
    char* end = inttext::WriteDecimal(buffer, v);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), std::to_string(v));
    if (v >= INT32_MIN && v <= INT32_MAX) {
      end = inttext::WriteDecimal(buffer, static_cast<int32_t>(v));
      EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), std::to_string(v));
    }
  }
}
}  // namespace

namespace {
// The text builder the log lines use writes what snprintf writes for the
// same pieces, and cuts where snprintf cuts.
TEST(TextBuilder, AsSnprintf) {
  for (int32_t v : {0, 5, -5, 42, 12345, -123456, INT32_MAX, INT32_MIN}) {
    char want[64], got[64];
    std::snprintf(want, sizeof want, "A=%d,B=\"%s\",%02d/%04d", v, "text", v, v);
    tTextBuilder t(got);
    t << "A=" << v << ",B=\"" << std::string_view("text") << '"' << ',';
    // The width counts the sign, as in printf: -5 gives -5 at width 2 and -005 at width 4.
    t.Padded(v, 2) << '/';
    t.Padded(v, 4);
    EXPECT_EQ(t.View(), std::string_view(want)) << v;
  }
  for (uint32_t v : {0U, 0xAU, 0x4000001U, 0xDEADBEEFU, 0xFFFFFFFFU}) {
    char want[32], got[32];
    std::snprintf(want, sizeof want, "Code=0x%X", v);
    tTextBuilder t(got);
    t << "Code=0x";
    t.Hex(v);
    EXPECT_EQ(t.View(), std::string_view(want)) << v;
  }
  // snprintf into eight bytes keeps seven characters of "Amount=123456".
  char got[8];
  tTextBuilder t(got);
  t << "Amount=" << 123456;
  EXPECT_EQ(t.View(), "Amount=") << "cut before the terminator";
  EXPECT_STREQ(t.CStr(), "Amount=");
}
}  // namespace
