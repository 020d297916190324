/*
 * Checks the number, clock and placeholder formatting of Format against exact strings. The tables
 * run from plain integers through rounding to composite texts, which apply the same number formats
 * inside a sentence. Malformed or unmatched placeholders are expected to come through as text.
 */
#include "data/formats.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace arena {
namespace {

TEST(FormatN0Test, GroupsIntegers) {
    // The last row matters because the smallest int64 has no positive counterpart, so negating it
    // before grouping would overflow.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {2147483647, "2,147,483,647"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(Format::N0(value), text) << value;
}

TEST(FormatN0Test, RoundsHalfAwayFromZero) {
    // Rounding comes before grouping, so 999.5 gains a comma, and -0.4 becomes zero without a
    // minus sign.
    const std::pair<double, const char*> cases[] = {
        {0.5, "1"},        {1.5, "2"},
        {2.5, "3"},        {-2.5, "-3"},
        {1.4999, "1"},     {-0.4, "0"},
        {1234.5, "1,235"}, {999.5, "1,000"},
        {99.99, "100"},    {1e15, "1,000,000,000,000,000"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(Format::N0(value), text) << value;
}

TEST(FormatNumberTest, DecimalsUseTheExactValue) {
    EXPECT_EQ(Format::Number(0.125, 2), "0.13");  // an exact tie
    EXPECT_EQ(Format::Number(1.005, 2), "1.00");  // 1.005 is stored just below the tie
    EXPECT_EQ(Format::Number(1234.5678, 1), "1,234.6");
    EXPECT_EQ(Format::Fixed(1234.5678, 2), "1234.57");
    // The sign is dropped here too, once every remaining digit is zero.
    EXPECT_EQ(Format::Fixed(-0.001, 2), "0.00");
}

TEST(FormatTest, ZeroPaddingAndClock) {
    EXPECT_EQ(Format::ZeroPadded(int64_t{42}, 4), "0042");
    EXPECT_EQ(Format::ZeroPadded(int64_t{9998}, 4), "9998");
    // The width is a minimum: longer numbers are not cut.
    EXPECT_EQ(Format::ZeroPadded(int64_t{12345}, 4), "12345");
    EXPECT_EQ(Format::Clock(2, 5), "2:05");
    EXPECT_EQ(Format::Clock(0, 0), "0:00");
    EXPECT_EQ(Format::Clock(12, 59), "12:59");
    // Fractions of a second are dropped, not rounded: 125.7 counts as 125, which is 2 * 60 + 5.
    EXPECT_EQ(Format::ClockFromSeconds(125.7), "2:05");
    EXPECT_EQ(Format::ClockFromSeconds(59.99), "0:59");
}

TEST(FormatCompositeTest, FillsPlaceholders) {
    EXPECT_EQ(Format::Composite("{1} {0} {2}", {Format::N0(int64_t{1500}), "Gold", "G"}),
              "Gold 1,500 G");
    // The part after the colon sets the minimum digits, so 5 under "00" becomes "05".
    EXPECT_EQ(Format::Composite("{0:0}:{1:00}", {2, 5}), "2:05");
    EXPECT_EQ(Format::Composite("You received {1} {0}(s)", {"gold", 50}),
              "You received 50 gold(s)");
    EXPECT_EQ(Format::Composite("{0:N0} ms", {12345.6}), "12,346 ms");
    EXPECT_EQ(Format::Composite("{0:0000}", {42}), "0042");
    EXPECT_EQ(Format::Composite("{{literal}} {0}", {1}), "{literal} 1");
    // Index 3 has no argument and the next case has no closing brace; both texts stay as written.
    EXPECT_EQ(Format::Composite("{3} stays", {1}), "{3} stays");
    EXPECT_EQ(Format::Composite("open {0", {1}), "open {0");
}

TEST(FormatTest, NotAvailableText) {
    EXPECT_EQ(Format::NotAvailable, "N/A");
}

}  // namespace
}  // namespace arena
