// Levelling, stat points and the totals of a character, on the master of an offline match.
#include <gtest/gtest.h>

#include "data/character_attributes.h"
#include "movement_fixture.h"

namespace arena::testing {
namespace {

// Tests how experience becomes levels and stat points, and how stats from several sources add up
// to a character's totals. Curve sets the price of the levels and Start the character's state; one
// SetExp call must then pay out whatever the sum allows. The other offline tests write attributes
// or equipment to the character and read the totals back. One test replaces the offline world with
// a match of two participants, to see the master's levels arrive at the other side, and works with
// its own pointers instead of the fixture's.
class LevelsTest : public MovementFixture {
protected:
    void SetUp() override {
        world = &StartOffline();
        c = LocalCharacter(*world);
    }
    // GetExp(1) = 100, GetExp(2) = 150, ... rising by 50 a level up to the maximum.
    void Curve(int maxLevel, int addingStatPoint) {
        GameplayManager& g = Gameplay(*world);
        g.maxLevel = maxLevel;
        // The second value is the price at the maximum level. For a maximum of 10 it is 100 + 50 *
        // 9 = 550, which spreads into nine equal steps of 50.
        g.exp = IntAttribute{100, 100 + 50 * (maxLevel - 1), 1};
        g.addingStatPoint = addingStatPoint;
    }
    void Start(int level, int exp, int statPoint) {
        In(*world, [&] {
            // These setters pay out no levels, so a case may start in a state that levelling would
            // not produce, such as level 5 under a maximum of 3.
            c->set_level(level);
            c->set_exp(exp);
            c->set_statPoint(statPoint);
        });
    }
    World* world = nullptr;
    CharacterEntity* c = nullptr;
};

TEST_F(LevelsTest, ExperienceRaisesAsManyLevelsAsItPaysFor) {
    struct Case {
        const char* name;
        int maxLevel, addingStatPoint;
        int level, exp, statPoint;  // before
        int add;
        int wantLevel, wantExp, wantStatPoint;
    };
    // 260 pays 100 for the first level and 150 for the second and leaves 10 at level 3. With two
    // points a level, 5 grows to 9. Under a maximum of 3, 5000 also pays 250, and the other 4750
    // stay as experience. A level above the maximum is neither raised nor lowered.
    const Case cases[] = {
        {"two levels in one call", 10, 1, 1, 0, 0, 260, 3, 10, 2},
        {"one short of a level", 10, 1, 1, 0, 0, 99, 1, 99, 0},
        {"exactly one level", 10, 1, 1, 0, 0, 100, 2, 0, 1},
        {"added to what is there", 10, 1, 1, 60, 0, 40, 2, 0, 1},
        {"two points a level", 10, 2, 1, 0, 5, 260, 3, 10, 9},
        {"stops at the maximum", 3, 1, 1, 0, 0, 5000, 3, 4750, 2},
        {"at the maximum nothing but exp grows", 3, 1, 3, 20, 4, 500, 3, 520, 4},
        {"above a lowered maximum", 3, 1, 5, 0, 0, 1000, 5, 1000, 0},
        {"a maximum under 1", 0, 1, 1, 0, 0, 1000, 1, 1000, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Curve(k.maxLevel, k.addingStatPoint);
        Start(k.level, k.exp, k.statPoint);
        // The whole amount goes in with one call, so several levels have to be paid for within it.
        In(*world, [&] { c->SetExp(c->Exp() + k.add); });
        EXPECT_EQ(c->level(), k.wantLevel);
        EXPECT_EQ(c->exp(), k.wantExp);
        EXPECT_EQ(c->statPoint(), k.wantStatPoint);
    }
}

TEST_F(LevelsTest, LevelsTravelToTheOtherParticipantsAndOnlyTheMasterLevels) {
    // Drops the offline world that SetUp made. From here on the fixture's world and c must not be
    // used.
    worlds.clear();
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 300, 0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    CharacterEntity* mine = LocalCharacter(alice);
    CharacterEntity* onHost = CopyOf(host, mine->viewId());
    In(host, [&] {
        GameplayManager::Singleton()->exp = IntAttribute{100, 50050, 1};  // 100, 150, ...
        // 250 is exactly 100 + 150: level 3 and two stat points.
        onHost->SetExp(onHost->Exp() + 250);
    });
    In(alice, [&] { mine->SetExp(100000); });  // not the master: ignored
    // The steps carry the host's values to alice. Had her own call above been accepted, her
    // experience would no longer match the host's.
    Step(5);
    EXPECT_EQ(onHost->level(), 3);
    EXPECT_EQ(mine->level(), 3);
    EXPECT_EQ(mine->exp(), onHost->exp());
    EXPECT_EQ(mine->statPoint(), 2);
}

TEST_F(LevelsTest, AStatPointBuysAConfiguredAttributeOnly) {
    CharacterAttributes* power = In(*world, [&] {
        CharacterAttributes* a = world->assets().Load<CharacterAttributes>("power");
        // The purchase looks the attribute up by this key. The name in the third case below has no
        // entry, so it must cost no point.
        GameplayManager::Singleton()->attributes["power"] = a;
        return a;
    });
    ASSERT_NE(power, nullptr);
    In(*world, [&] { c->set_addStats(CharacterStats{}); });
    struct Case {
        const char* name;
        int statPoint;
        const char* attribute;
        int wantStatPoint;
        float wantRate;
    };
    // The order matters: stat points are set anew for each case, but bought stats stay on the
    // character, so the last case expects the rate twice.
    const Case cases[] = {
        {"no point", 0, "power", 0, 0},
        {"unknown attribute", 2, "no_such_attribute", 2, 0},
        {"bought", 2, "power", 1, power->stats.addWeaponDamageRate},
        {"and again", 1, "power", 0, 2 * power->stats.addWeaponDamageRate},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        In(*world, [&] {
            c->set_statPoint(k.statPoint);
            c->CmdAddAttribute(k.attribute);
        });
        Frames(1);
        EXPECT_EQ(c->statPoint(), k.wantStatPoint);
        EXPECT_FLOAT_EQ(c->addStats().addWeaponDamageRate, k.wantRate);
    }
}

TEST_F(LevelsTest, TotalsSumEverySourceAndStopAtTheCaps) {
    GameplayManager& g = Gameplay(*world);
    g.baseMaxHp = 100;
    g.baseMoveSpeed = 30;
    g.baseWeaponDamageRate = 1;
    g.maxWeaponDamageRate = 2;
    g.baseReduceDamageRate = 0;
    g.maxReduceDamageRate = 0.6f;
    g.baseArmorReduceDamage = 0.3f;
    g.maxArmorReduceDamage = 0.6f;
    // A bare character: no body, head, weapon or equipment, only its attributes count.
    In(*world, [&] {
        c->characterData = nullptr;
        c->headData = nullptr;
        c->customEquipmentDict.clear();
        c->set_selectWeaponIndex(-1);
    });
    struct Case {
        const char* name;
        CharacterStats add;
        int hp, moveSpeed;
        float damageRate, reduceRate, armorReduce, expRate, leech;
    };
    // Lets a table row set a few fields by name and leave the others at their defaults.
    auto stats = [](auto&& fill) {
        CharacterStats s;
        fill(s);
        return s;
    };
    // Sums start from the base values: 1 + 0.5 = 1.5 stays, while 1 + 1.5 = 2.5 is cut to 2 and
    // 0.3 + 0.5 = 0.8 to 0.6. The limit works upwards only, so 1 - 1.5 remains -0.5. Experience
    // has a base of 1, so adding 0.25 gives 1.25, and leech has a base of 0.
    const Case cases[] = {
        {"none", {}, 100, 30, 1, 0, 0.3f, 1, 0},
        {"below the caps", stats([](CharacterStats& s) {
             s.addMaxHp = 25;
             s.addMoveSpeed = -5;
             s.addWeaponDamageRate = 0.5f;
             s.addReduceDamageRate = 0.2f;
             s.addExpRate = 0.25f;
             s.addDamageRateLeechHp = 0.1f;
         }),
         125, 25, 1.5f, 0.2f, 0.3f, 1.25f, 0.1f},
        {"over the caps", stats([](CharacterStats& s) {
             s.addWeaponDamageRate = 1.5f;
             s.addReduceDamageRate = 0.9f;
             s.addArmorReduceDamage = 0.5f;
         }),
         100, 30, 2, 0.6f, 0.6f, 1, 0},
        {"no floor under the rates", stats([](CharacterStats& s) {
             s.addWeaponDamageRate = -1.5f;
             s.addReduceDamageRate = -0.5f;
         }),
         100, 30, -0.5f, -0.5f, 0.3f, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        In(*world, [&] {
            // Replaces the stats of the previous case; nothing adds up from row to row.
            c->set_addStats(k.add);
            EXPECT_EQ(c->TotalHp(), k.hp);
            EXPECT_EQ(c->TotalMoveSpeed(), k.moveSpeed);
            EXPECT_FLOAT_EQ(c->TotalWeaponDamageRate(), k.damageRate);
            EXPECT_FLOAT_EQ(c->TotalReduceDamageRate(), k.reduceRate);
            EXPECT_FLOAT_EQ(c->TotalArmorReduceDamage(), k.armorReduce);
            EXPECT_FLOAT_EQ(c->TotalExpRate(), k.expRate);
            EXPECT_FLOAT_EQ(c->TotalDamageRateLeechHp(), k.leech);
        });
    }
}

TEST_F(LevelsTest, OnlyTheSelectedWeaponAddsItsStatsAndHpWaitsForItsNextSet) {
    WeaponData* rifle = In(*world, [&] { return GameInstance::GetWeapon(ItemId("rifle")); });
    WeaponData* pistol = In(*world, [&] { return GameInstance::GetWeapon(ItemId("pistol")); });
    ASSERT_TRUE(rifle && pistol);
    // Both weapons are emptied first, so the 50 hit points of the rifle are the whole difference
    // between the two.
    rifle->stats = CharacterStats{};
    rifle->stats.addMaxHp = 50;  // this world's record only
    pistol->stats = CharacterStats{};
    CharacterData* body =
        In(*world, [&] { return GameInstance::GetCharacter(ItemId("body_heavy")); });
    HeadData* head = In(*world, [&] { return GameInstance::GetHead(ItemId("head_helmet")); });
    CustomEquipmentData* pads =
        In(*world, [&] { return GameInstance::GetCustomEquipment(ItemId("shoulder_pads")); });
    ASSERT_TRUE(body && head && pads);
    In(*world, [&] {
        c->set_addStats(CharacterStats{});
        c->set_selectCharacter(body->GetHashId());
        c->set_selectHead(head->GetHashId());
        c->set_selectCustomEquipments(MakeItemIdList({pads->GetHashId()}));
        c->set_selectWeapons(MakeItemIdList({pistol->GetHashId(), rifle->GetHashId()}));
        // Index 1 is the rifle, as the list above puts the pistol first.
        c->ServerChangeWeapon(1);
        CharacterStats sum = c->SumAddStats();
        EXPECT_EQ(sum.addMaxHp,
                  body->stats.addMaxHp + head->stats.addMaxHp + pads->stats.addMaxHp + 50);
        EXPECT_EQ(sum.addMaxArmor,
                  body->stats.addMaxArmor + head->stats.addMaxArmor + pads->stats.addMaxArmor);
        EXPECT_FLOAT_EQ(sum.addArmorReduceDamage, body->stats.addArmorReduceDamage +
                                                      head->stats.addArmorReduceDamage +
                                                      pads->stats.addArmorReduceDamage);
        // Filled up while the rifle still counts, so that the change of weapon leaves the hit
        // points 50 above the new total.
        c->SetHp(c->TotalHp());
    });
    int withRifle = In(*world, [&] { return c->TotalHp(); });
    EXPECT_EQ(c->hp(), withRifle);
    In(*world, [&] { c->ServerChangeWeapon(0); });
    EXPECT_EQ(In(*world, [&] { return c->TotalHp(); }), withRifle - 50);
    EXPECT_EQ(c->hp(), withRifle) << "kept until the next set";
    // Setting the unchanged value is enough, because each set is limited by the total of that
    // moment.
    In(*world, [&] { c->SetHp(c->hp()); });
    EXPECT_EQ(c->hp(), withRifle - 50);
}

}  // namespace
}  // namespace arena::testing
