/*
 * Checks the arithmetic of CharacterStats and its JSON form. Sample builds blocks from one float
 * and one integer, and the tests add, subtract, and write and read such blocks, looking at chosen
 * fields. Integer limits and refused JSON input have cases of their own.
 */
#include "data/character_stats.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

// Gives each field of a kind its own offset or multiple, so an operator or converter that mixes up
// two fields yields a wrong number.
CharacterStats Sample(float f, int i) {
    CharacterStats s;
    s.addMaxHp = i;
    s.addMaxArmor = i + 1;
    s.addMoveSpeed = i + 2;
    s.addWeaponDamageRate = f;
    s.addReduceDamageRate = f * 2;
    s.addArmorReduceDamage = f * 3;
    s.addExpRate = f * 4;
    s.addScoreRate = f * 5;
    s.addHpRecoveryRate = f * 6;
    s.addArmorRecoveryRate = f * 7;
    s.addDamageRateLeechHp = f * 8;
    return s;
}

TEST(CharacterStatsTest, AddsAndSubtractsFieldByField) {
    CharacterStats a = Sample(0.5f, 10), b = Sample(0.25f, -3);
    CharacterStats sum = a + b;
    EXPECT_EQ(sum.addMaxHp, 7);
    // The armor fields are 10 + 1 and -3 + 1, so the sum is 11 - 2 = 9.
    EXPECT_EQ(sum.addMaxArmor, 9);
    EXPECT_EQ(sum.addMoveSpeed, 11);
    EXPECT_FLOAT_EQ(sum.addWeaponDamageRate, 0.75f);
    EXPECT_FLOAT_EQ(sum.addDamageRateLeechHp, 6.0f);
    CharacterStats diff = a - b;
    EXPECT_EQ(diff.addMaxHp, 13);
    EXPECT_FLOAT_EQ(diff.addArmorRecoveryRate, 1.75f);
}

TEST(CharacterStatsTest, AddThenSubtractGivesTheFirstBlockBack) {
    CharacterStats a = Sample(0.1f, 4), b = Sample(0.7f, 9);
    CharacterStats back = (a + b) - b;
    EXPECT_EQ(back.addMaxHp, a.addMaxHp);
    EXPECT_EQ(back.addMoveSpeed, a.addMoveSpeed);
    // Float addition rounds, so the rates need a tolerance while the integers come back exactly.
    EXPECT_NEAR(back.addExpRate, a.addExpRate, 1e-6);
    EXPECT_NEAR(back.addDamageRateLeechHp, a.addDamageRateLeechHp, 1e-6);
}

TEST(CharacterStatsTest, IntegerFieldsWrapInsteadOfOverflowing) {
    CharacterStats big, one;
    big.addMaxHp = 2147483647;
    one.addMaxHp = 1;
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int.
    EXPECT_EQ((big + one).addMaxHp, -2147483647 - 1);
    EXPECT_EQ(((big + one) - one).addMaxHp, 2147483647);
}

TEST(CharacterStatsTest, JsonIsKeyedByFieldNames) {
    CharacterStats a = Sample(0.5f, 3);
    auto j = ToJson(a);
    EXPECT_EQ(j.size(), 11u);
    EXPECT_EQ(j["addMaxHp"], 3);
    EXPECT_EQ(j["addScoreRate"], 2.5);
    EXPECT_EQ(CharacterStatsFromJsonText(j.dump()), a);
    CharacterStats small;
    small.addDamageRateLeechHp = 0.05f;
    // Widening 0.05f to double directly would print extra digits; the text must be short and still
    // read back as the same float.
    EXPECT_EQ(ToJson(small)["addDamageRateLeechHp"].dump(), "0.05");
    EXPECT_EQ(CharacterStatsFromJsonText(ToJson(small).dump())->addDamageRateLeechHp, 0.05f);
    // Missing keys are zero; wrong kinds or non-objects are refused.
    EXPECT_EQ(CharacterStatsFromJsonText(R"({"addMaxHp":5})")->addMaxHp, 5);
    EXPECT_FALSE(CharacterStatsFromJsonText(R"({"addMaxHp":"5"})"));
    EXPECT_FALSE(CharacterStatsFromJsonText(R"({"addMaxHp":1.5})"));
    EXPECT_FALSE(CharacterStatsFromJsonText(R"([1,2])"));
    EXPECT_FALSE(CharacterStatsFromJsonText("not json"));
}

}  // namespace
}  // namespace arena
