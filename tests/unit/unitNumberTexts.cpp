/*
 * Checks the texts made from amounts and reals, the clean-up of typed numbers, and the mapping
 * between digit codes and characters. The locale tests install separators through a pointer to a
 * fixture member, so TearDown withdraws the pointer before that member is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "voices/scnNumberTexts.h"

namespace {

class Locale : public ::testing::Test {
 protected:
  void Play(char decimal, char thousands) {
    fSep = {decimal, thousands};
    numtext::SetSeparatorsForTesting(&fSep);
  }
  void TearDown() override { numtext::SetSeparatorsForTesting(nullptr); }
  platform::LocaleSeparators fSep{'.', 0};
};

TEST_F(Locale, MoneyIsTheSameWhateverTheLocale) {
  for (auto [decimal, thousands] :
       {std::pair{',', ' '}, std::pair{',', '.'}, std::pair{'.', ','}, std::pair{'.', '\0'}}) {
    Play(decimal, thousands);
    EXPECT_EQ(numtext::CurrencyToText(1234.5, numtext::kFormatNumber, 2), "1234.50") << decimal << thousands;
    EXPECT_EQ(numtext::CurrencyToText(-5, numtext::kFormatNumber, 2), "-5.00");
    EXPECT_EQ(numtext::CurrencyToText(1234567.891, numtext::kFormatNumber, 2), "1234567.89");
    EXPECT_EQ(numtext::FloatToText(0, numtext::kFormatFixed, 15, 3), "0.000");
    EXPECT_EQ(numtext::FloatToText(41577.512345, numtext::kFormatFixed, 12, 6), "41577.512345");
  }
}

// Amounts stop near 2^63 / 10000, about 922337203685477.58: the .6 values lie just beyond and give
// an empty text, while .0 still converts. FloatToText answers "0" for NaN and infinities instead.
TEST(NumberTexts, ValuesThatAreNoAmount) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {std::nan(""), inf, -inf, 1e300, -1e300, 922337203685477.6, -922337203685477.6})
    EXPECT_EQ(numtext::CurrencyToText(v, numtext::kFormatNumber, 2), "") << v;
  EXPECT_EQ(numtext::CurrencyToText(922337203685477.0, numtext::kFormatFixed, 2), "922337203685477.00");
  for (double v : {std::nan(""), inf, -inf}) EXPECT_EQ(numtext::FloatToText(v, numtext::kFormatFixed, 12, 6), "0") << v;
  // 1e18 has 19 digits, more than the precision of 12, so the text turns to an exponent with 12
  // significant digits.
  EXPECT_EQ(numtext::FloatToText(1e18, numtext::kFormatFixed, 12, 6), "1.00000000000e+18");
}

TEST_F(Locale, NormalizeRemovesGroupingAndFixesThePoint) {
  Play(',', ' ');
  EXPECT_EQ(numtext::NormalizeNumberText("1 234,5"), "1234.5");
  // Here the point is the grouping sign, so it must go before the comma becomes a point; the other
  // order would end in "12345".
  Play(',', '.');
  EXPECT_EQ(numtext::NormalizeNumberText("1.234,5"), "1234.5");
}

TEST(NumberTexts, DigitCodes) {
  // The length is given because the last code is a zero byte, at which a plain literal would end.
  EXPECT_EQ(numtext::DigitCodesToText(std::string("\x01\x0A\x0B\x0C\x00", 5)), "10*#D");
  EXPECT_EQ(numtext::DigitCodesToText("\x10"), "?");
  EXPECT_EQ(numtext::DigitCodesToText(""), "");
  EXPECT_EQ(numtext::DigitCodeOf('0'), 10);
  EXPECT_EQ(numtext::DigitCodeOf('D'), 0);
  EXPECT_EQ(numtext::DigitCodeOf('x'), -1);
}

}  // namespace
