/*
 * Checks that a stat curve gives the right whole number at a level, with each table row run as its
 * own test. A row supplies the curve's two ends, its growth exponent and the level, and expects
 * ends + (level - 1) / (maxLevel - 1) raised to the growth, rounded up.
 */
#include "data/int_attribute.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

struct CurveCase {
    int minValue, maxValue;
    float growth;
    int level, maxLevel, expected;
    friend void PrintTo(const CurveCase& c, std::ostream* os) {
        *os << c.minValue << ".." << c.maxValue << "^" << c.growth << " level " << c.level << "/"
            << c.maxLevel;
    }
};

class IntAttributeCalculateTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(IntAttributeCalculateTest, GivesTheCurvePoint) {
    const CurveCase& c = GetParam();
    IntAttribute curve{c.minValue, c.maxValue, c.growth};
    EXPECT_EQ(curve.Calculate(c.level, c.maxLevel), c.expected)
        << "level " << c.level << " of " << c.maxLevel;
}

// Level 6 of 11 is halfway, and 0.5 squared is 0.25, hence 25. Level 2 of 4 is a third of the way,
// so 3.33 becomes 4. Levels below 1 or above the maximum give the nearer end.
INSTANTIATE_TEST_SUITE_P(Points, IntAttributeCalculateTest,
                         ::testing::Values(
                             // The quadratic curve 0..100 over 11 levels.
                             CurveCase{0, 100, 2, 1, 11, 0}, CurveCase{0, 100, 2, 0, 11, 0},
                             CurveCase{0, 100, 2, -5, 11, 0}, CurveCase{0, 100, 2, 6, 11, 25},
                             CurveCase{0, 100, 2, 11, 11, 100}, CurveCase{0, 100, 2, 50, 11, 100},
                             // Linear, and the ceiling rounding any positive fraction up.
                             CurveCase{10, 20, 1, 6, 11, 15}, CurveCase{0, 10, 1, 2, 4, 4},
                             CurveCase{0, 10, 0.5f, 2, 5, 5},
                             // A falling curve.
                             CurveCase{100, 0, 1, 3, 5, 50},
                             // One level only (or none configured): the curve's start.
                             CurveCase{5, 50, 2, 1, 1, 5}, CurveCase{5, 50, 2, 9, 1, 5},
                             CurveCase{5, 50, 2, 3, 0, 5}, CurveCase{5, 50, 2, 3, -2, 5}));

}  // namespace
}  // namespace arena
