// Damage on the master: the hit formula, armour, death, leech and the killer's rewards.
#include <gtest/gtest.h>

#include <cmath>

#include "combat_fixture.h"
#include "economy/monetization_manager.h"

namespace arena::testing {
namespace {

// Follows damage on the master from the bare formula to the rewards for a kill. The fixture strips
// the victim of equipment and fixes the base rates, so that the loss from ReceiveDamage can be
// worked out by hand. Leech and reward rates come from the attacker's own stats. The two
// characters live through the whole of a test, so the loops restore hit points and armour before
// each hit. A death is a lasting state: until ServerRevive, further hits are expected to change no
// counter.
TEST(DamageFormulaTest, RateAndVariationRoundUp) {
    struct Case {
        float rate;
        int weaponDamage;
        float vary;
        int damage;
    };
    // 33 with seven percent more is 35.31 and becomes 36. 7 at rate 2 is 14, less seven percent
    // 13.02, which goes up to 14 again, so a small negative variation can vanish. A weapon damage
    // of 0 stays 0.
    for (Case c : {Case{1, 20, 0.1f, 22}, Case{1, 20, -0.1f, 18}, Case{1.5f, 20, 0, 30},
                   Case{1, 33, 0.07f, 36}, Case{1, 0, 0.07f, 0}, Case{2, 7, -0.07f, 14}}) {
        EXPECT_EQ(DamageEntity::CalculateDamage(c.rate, c.weaponDamage, c.vary), c.damage)
            << c.rate << " " << c.weaponDamage << " " << c.vary;
    }
}

class DamageTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        w = &StartOffline();
        attacker = LocalCharacter(*w);
        Place(*w, attacker, kCorner);
        // One test lets the victim hit back at a dead attacker. With invincibility on, that hit
        // could be refused for the wrong reason.
        In(*w, [&] { attacker->set_isInvincible(false); });
        victim = AddTarget(*w, kCorner + Vector3(4, 0, 0), "victim");
        GameplayManager& g = Gameplay(*w);
        g.baseReduceDamageRate = 0.1f;
        g.baseArmorReduceDamage = 0.5f;
        g.baseMaxArmor = 200;
        Bare(victim);
    }
    // No body, head, equipment or weapon stats: the base values alone.
    void Bare(CharacterEntity* c) {
        In(*w, [&] {
            c->set_selectCharacter(0);
            c->set_selectHead(0);
            c->set_selectCustomEquipments(MakeItemIdList());
            c->set_selectWeaponIndex(-1);
            c->set_addStats(CharacterStats{});
            // Has to come last: the total depends on the stats cleared above, and hit points do
            // not follow a changed total until they are set again.
            c->SetHp(c->TotalHp());
        });
    }

    World* w = nullptr;
    CharacterEntity* attacker = nullptr;
    BotEntity* victim = nullptr;
};

TEST_F(DamageTest, ArmourTakesItsShareByTheIncomingDamage) {
    struct Case {
        int damage, armor;
        int hpLost, armorAfter;
    };
    // 100 on 150 armour: a tenth (10) and the armour's half (50) come off, so 40 hit points go,
    // while the armour pays the full 100 and keeps 50. Without armour only the tenth comes off: 90
    // of 100, or 9 of 10.
    for (Case c : {Case{100, 150, 40, 50}, Case{100, 30, 5, 0}, Case{100, 0, 90, 0},
                   Case{100, 100, 40, 0},  // equal to the armour: the first branch
                   Case{10, 0, 9, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.damage << " on " << c.armor);
        In(*w, [&] {
            // The table holds for exactly these two rates. If some equipment still added to them,
            // the case would stop here instead of failing on confusing numbers.
            ASSERT_FLOAT_EQ(victim->TotalReduceDamageRate(), 0.1f);
            ASSERT_FLOAT_EQ(victim->TotalArmorReduceDamage(), 0.5f);
            victim->SetHp(victim->TotalHp());
            victim->SetArmor(c.armor);
            int hp = victim->hp();
            victim->ReceiveDamage(attacker, c.damage);
            EXPECT_EQ(hp - victim->hp(), c.hpLost);
            EXPECT_EQ(victim->armor(), c.armorAfter);
        });
    }
}

TEST_F(DamageTest, ADeathIsCountedOnceAndHitPointsStayWithinTheTotal) {
    In(*w, [&] {
        int deaths = victim->dieCount();
        // A value below zero is stored as 0 and counts as a death. The second negative set and the
        // hit after it find the victim already dead and must not count again.
        victim->SetHp(-20);
        EXPECT_EQ(victim->hp(), 0);
        EXPECT_EQ(victim->dieCount(), deaths + 1);
        victim->SetHp(-5);
        victim->ReceiveDamage(attacker, 50);
        EXPECT_EQ(victim->dieCount(), deaths + 1);
        EXPECT_EQ(attacker->killCount(), 0) << "a hit on the dead credits nobody";
        // Revived first, so that the upper limit is tested on a living character.
        victim->ServerRevive();
        victim->SetHp(victim->TotalHp() + 50);
        EXPECT_EQ(victim->hp(), victim->TotalHp());
    });
}

TEST_F(DamageTest, LeechHealsTheAttackerByItsShareOfTheHitUpToItsTotal) {
    struct Case {
        int attackerHp;
        int healed;
    };
    In(*w, [&] {
        CharacterStats leech;
        leech.addDamageRateLeechHp = 0.25f;
        attacker->set_addStats(leech);
    });
    for (Case c : {Case{50, 3}, Case{-1, 0}}) {
        In(*w, [&] {
            // -1 stands for one point below the total. The heal of 3 would then overshoot by 2,
            // which is what puts the upper limit to the test.
            int start = c.attackerHp < 0 ? attacker->TotalHp() - 1 : c.attackerHp;
            attacker->SetHp(start);
            victim->SetHp(victim->TotalHp());
            victim->SetArmor(0);
            // 12 less a tenth (2, rounded up) takes 10 hit points: 2.5 rounds up to 3.
            victim->ReceiveDamage(attacker, 12);
            EXPECT_EQ(victim->TotalHp() - victim->hp(), 10);
            if (c.attackerHp < 0) {
                EXPECT_EQ(attacker->hp(), attacker->TotalHp());
            } else {
                EXPECT_EQ(attacker->hp(), start + c.healed);
            }
        });
    }
}

TEST_F(DamageTest, LeechHealsOnlyTheLivingSoEachLifeEndsInOneCountedDeath) {
    In(*w, [&] {
        CharacterStats leech;
        leech.addDamageRateLeechHp = 0.5f;
        attacker->set_addStats(leech);
        // The attacker dies while its projectile still flies; the projectile then hits.
        attacker->SetHp(0);
        const int deaths = attacker->dieCount();
        victim->SetHp(victim->TotalHp());
        victim->ReceiveDamage(attacker, 40);
        // Half of the hit would be due as healing. Any of it would bring the attacker above zero
        // without a revive.
        EXPECT_EQ(attacker->hp(), 0);
        EXPECT_TRUE(attacker->isDead);
        // Still dead: a hit on it neither kills it a second time nor credits a killer.
        const int victimKills = victim->killCount();
        // Had the leech lifted the attacker above zero, this hit would end a second life, and both
        // counters below would move.
        attacker->ReceiveDamage(victim, 1000);
        EXPECT_EQ(attacker->dieCount(), deaths);
        EXPECT_EQ(victim->killCount(), victimKills);
    });
}

TEST_F(DamageTest, AKillRewardsTheKillerOnceAndTellsEveryone) {
    std::vector<std::string> notices;
    Manager(*w).onKillNotify = [&](const std::string& killer, const std::string& victimName,
                                   const std::string& weapon) {
        notices.push_back(killer + ">" + victimName + ">" + weapon);
    };
    Arm(*w, attacker, "pistol");
    int deadCallbacks = 0;
    victim->onDead.push_back([&] { ++deadCallbacks; });
    GameplayManager& g = Gameplay(*w);
    // The rewards go by the victim's level, and the checks further down compare differences, so
    // the level and all counters are read before the hit.
    int level = victim->level();
    int gold = In(*w, [] { return MonetizationManager::Save()->GetCurrency("gold"); });
    int exp = attacker->Exp(), score = attacker->score(), kills = attacker->killCount();
    CharacterStats rates = In(*w, [&] { return attacker->SumAddStats(); });
    // The bonus rate is applied before rounding up: a reward of 10 at a rate of 0.25 would give
    // 12.5 and so 13.
    int expectedExp = static_cast<int>(std::ceil((1 + rates.addExpRate) * g.GetRewardExp(level)));
    int expectedScore =
        static_cast<int>(std::ceil((1 + rates.addScoreRate) * g.GetKillScore(level)));
    // Takes the first configured reward, which therefore has to be the gold that is compared
    // below. at() throws if no reward is configured.
    int expectedGold = g.rewardCurrencies.at(0).amount.Calculate(level, g.maxLevel);
    In(*w, [&] {
        victim->SetArmor(0);
        victim->ReceiveDamage(attacker, 10000);
        victim->ReceiveDamage(attacker, 10000);  // already dead: ignored
    });
    Frames(2);
    EXPECT_EQ(victim->hp(), 0);
    EXPECT_EQ(deadCallbacks, 1);
    EXPECT_EQ(attacker->killCount(), kills + 1);
    EXPECT_EQ(attacker->score(), score + expectedScore);
    EXPECT_EQ(attacker->Exp(), exp + expectedExp);
    EXPECT_EQ(In(*w, [] { return MonetizationManager::Save()->GetCurrency("gold"); }),
              gold + expectedGold);
    // Asserted rather than expected, since notices[0] must not be read from an empty list.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], attacker->playerName() + ">victim>pistol");
}

}  // namespace
}  // namespace arena::testing
