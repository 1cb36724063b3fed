/*
 * Checks that comma-separated text splits into items and that items join back into such text. A
 * table of cases drives the splitting, single tests pin down the quoting, and a last test runs
 * both directions together.
 */
#include <gtest/gtest.h>

#include "core/scnCommaText.h"

namespace {

struct SplitCase {
  const char* text;
  std::vector<std::string> items;
};

class CommaSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommaSplit, GivesItems) { EXPECT_EQ(comma::Split(GetParam().text), GetParam().items); }

// Blanks and control characters separate items as commas do, but a comma also marks an empty item:
// "a," gives two items, empty text none. A quote left open runs to the end.
INSTANTIATE_TEST_SUITE_P(Cases, CommaSplit,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a,b", {"a", "b"}},
                                           SplitCase{"  a  ,  b  ", {"a", "b"}}, SplitCase{"a b", {"a", "b"}},
                                           SplitCase{"a,,b", {"a", "", "b"}}, SplitCase{"a,", {"a", ""}},
                                           SplitCase{",", {"", ""}}, SplitCase{"\"x, y\",z", {"x, y", "z"}},
                                           SplitCase{"\"say \"\"hi\"\"\"", {"say \"hi\""}},
                                           SplitCase{"\"open", {"open"}}, SplitCase{"\t1\r\n2", {"1", "2"}},
                                           SplitCase{"\"\"", {""}}, SplitCase{"A=1,\"B=x y\"", {"A=1", "B=x y"}}));

// The explicit length 7 carries the text past its zero byte; without it the view itself would end
// there.
TEST(CommaText, SplitStopsAtZeroByte) {
  EXPECT_EQ(comma::Split(std::string_view("a,b\0c,d", 7)), (std::vector<std::string>{"a", "b"}));
}

TEST(CommaText, JoinQuotesWhatSplitWouldBreak) {
  EXPECT_EQ(comma::Join({"A=1", "B=x y"}), "A=1,\"B=x y\"");
  EXPECT_EQ(comma::Join({"q\"q", "c,d", "t\tt"}), "\"q\"\"q\",\"c,d\",\"t\tt\"");
  // A lone empty item needs quotes, since bare empty text splits into no items.
  EXPECT_EQ(comma::Join({""}), "\"\"");
  EXPECT_EQ(comma::Join({}), "");
  EXPECT_EQ(comma::Join({"a", "", "b"}), "a,,b");
}

TEST(CommaText, JoinThenSplitRoundTrips) {
  const std::vector<std::string> items = {"plain", "with blank", "quote\"inside", "comma,inside", "x"};
  EXPECT_EQ(comma::Split(comma::Join(items)), items);
}

}  // namespace
