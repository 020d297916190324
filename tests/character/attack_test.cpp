// The attack routine and the reload routine of a character, on an offline match.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "character/weapon_launch.h"
#include "combat_fixture.h"
#include "world/match_stats.h"

namespace arena::testing {
namespace {

// Drives a character's attack and reload through real frames of an offline match and checks what
// they leave behind: ammunition counts, animator flags, shot statistics, projectiles and sounds.
// Setup starts the match, gives the local character an animated model and stands it in a quiet
// corner. Each test then arms a weapon, overwrites the slot's counts, holds attack or asks for a
// reload, and steps frames before reading the same slot. Arming comes before the counts are set,
// because it refills the weapon.
class AttackTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        w = &StartOffline();
        me = LocalCharacter(*w);
        // An attack needs a model with an animator; the last test in this file shows that none
        // plays without one.
        GiveModel(*w, me);
        Place(*w, me, kCorner);
    }
    // Looks the slot up by the selected index on each call, so it follows a weapon change.
    EquippedWeapon& Slot() {
        return me->equippedWeapons[static_cast<size_t>(me->selectWeaponIndex())];
    }
    // The count runs on for the whole match, so tests that attack more than once compare it with a
    // value taken earlier.
    int Shots() {
        return In(*w, [&] { return MatchStats::Current().Get(me->viewId()).shotsFired; });
    }

    // Both pointers are borrowed from the match and set again in SetUp for each test.
    World* w = nullptr;
    CharacterEntity* me = nullptr;
};

struct TimingCase {
    float duration, launch, speed;
};

class AttackTimingTest : public AttackTest, public ::testing::WithParamInterface<TimingCase> {};

// Samples the state after every frame and turns changes into times: the start of an attack, its
// launch (ammunition drops) and its end. The differences are then compared with the animation's
// numbers.
TEST_P(AttackTimingTest, LaunchComesAtTheLaunchMomentAndAHeldAttackRepeatsWithTheSpeed) {
    const TimingCase c = GetParam();
    SetAnimations(*w, "pistol", {{0, c.duration, c.launch, c.speed, false}});
    Arm(*w, me, "pistol");
    // Far more than the four launches need, so running empty cannot end the series.
    Slot().currentAmmo = 100;
    CharacterAnimator* animator = AnimatorOf(*w, me);
    HoldAttack(*w, {0, 1});

    std::vector<double> rises, launches, clears;
    // These hold the previous frame's values; a change is seen only against them, so they are
    // updated after the comparisons.
    bool doAction = false, playing = false;
    int ammo = Slot().currentAmmo;
    // Ends on the frame of the fourth launch, or after 400 frames if launches fail to come.
    for (int i = 0; i < 400 && launches.size() < 4; ++i) {
        Frames(1);
        double now = w->time().time;
        if (animator->GetBool("DoAction") && !doAction) rises.push_back(now);
        if (!me->attack.isPlayingAttackAnim && playing) clears.push_back(now);
        if (Slot().currentAmmo < ammo) launches.push_back(now);
        doAction = animator->GetBool("DoAction");
        playing = me->attack.isPlayingAttackAnim;
        ammo = Slot().currentAmmo;
    }
    ASSERT_EQ(launches.size(), 4u);
    ASSERT_GE(rises.size(), 4u);
    // Only three ends are asked for, because sampling stops at the fourth launch, before that
    // attack has to be over.
    ASSERT_GE(clears.size(), 3u);
    // A launch moment beyond the animation is cut to its end, and speed divides every time. For
    // 1.0, 0.4, 2.0 this gives launch at 0.2 s, a rest of 0.3 s and a period of 0.5 s; for 1.0,
    // 1.5, 2.0 it gives 0.5, 0 and 0.5.
    const double l = std::min(c.duration, c.launch) / c.speed;
    const double rest = (c.duration - std::min(c.duration, c.launch)) / c.speed;
    const double period = c.duration / c.speed;
    const double eps = 1e-4;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(launches[i] - rises[i], l - eps) << i;
        // Events are seen only at frame ends, so they may come late by whole steps but never
        // early; the allowance grows with the number of waits in the interval.
        EXPECT_LE(launches[i] - rises[i], l + kStep + eps) << i;
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(clears[i] - launches[i], rest - eps) << i;
        EXPECT_LE(clears[i] - launches[i], rest + 2 * kStep + eps) << i;
        EXPECT_GE(launches[i + 1] - launches[i], period - eps) << i;
        EXPECT_LE(launches[i + 1] - launches[i], period + 3 * kStep + eps) << i;
    }
    // Letting go stops the attack after the one under way.
    HoldAttack(*w, {0, 0});
    // One full period plus a few frames, enough for an attack that began just before the release
    // to finish.
    Frames(static_cast<int>(period / kStep) + 5);
    EXPECT_LT(me->attackingActionId(), 0);
    EXPECT_FALSE(me->attack.isPlayingAttackAnim);
    EXPECT_FALSE(animator->GetBool("DoAction"));
}

INSTANTIATE_TEST_SUITE_P(Animations, AttackTimingTest,
                         ::testing::Values(TimingCase{1.0f, 0.4f, 2.0f},
                                           TimingCase{1.0f, 1.5f, 2.0f},  // launch at the end
                                           TimingCase{0.6f, 0.2f, 1.0f},
                                           TimingCase{0.3f, 0.0f, 1.0f}),  // launch at once
                         [](const auto& info) {
                             // Test names cannot hold a decimal point, so the values are written
                             // in hundredths: the first case becomes d100_l40_speed200.
                             const TimingCase& c = info.param;
                             return "d" + std::to_string(std::lround(c.duration * 100)) + "_l" +
                                    std::to_string(std::lround(c.launch * 100)) + "_speed" +
                                    std::to_string(std::lround(c.speed * 100));
                         });

struct SpreadCase {
    int spread;
    float staggerX, staggerY;
    int damage;
    int each;
};

class SpreadTest : public AttackTest, public ::testing::WithParamInterface<SpreadCase> {};

// Calls the launch directly, without the attack routine, so the projectiles present are exactly
// those of one shot.
TEST_P(SpreadTest, EachProjectileTurnsWithinTheStaggerAndCarriesItsShare) {
    const SpreadCase c = GetParam();
    WeaponData* shotgun = Weapon(*w, "shotgun");
    shotgun->spread = c.spread;
    shotgun->staggerX = c.staggerX;
    shotgun->staggerY = c.staggerY;
    shotgun->damage = c.damage;
    Arm(*w, me, "shotgun");
    // Facing 90 degrees gives the base yaw to which each projectile's own turn is added below.
    Place(*w, me, kCorner, 90);
    In(*w, [&] { LaunchWeapon(*shotgun, me, false); });
    auto list = ProjectileList(*w);
    ASSERT_EQ(list.size(), static_cast<size_t>(c.spread));
    std::set<float> yaws;
    for (DamageEntity* e : list) {
        EXPECT_EQ(e->weaponDamage, c.each);
        EXPECT_EQ(e->attackerViewId, me->viewId());
        // The axes cross over: staggerY limits the turn about X (up and down), staggerX the turn
        // about Y (sideways).
        EXPECT_LE(std::fabs(e->addRotationX), c.staggerY);
        EXPECT_LE(std::fabs(e->addRotationY), c.staggerX);
        Vector3 euler = In(*w, [&] { return e->transform().eulerAngles(); });
        // Comparing through DeltaAngle removes full turns, so a pitch of -3 that reads back as 357
        // still matches.
        EXPECT_NEAR(Math::DeltaAngle(0, euler.y), Math::DeltaAngle(0, 90 + e->addRotationY), 0.01f);
        EXPECT_NEAR(Math::DeltaAngle(0, euler.x), e->addRotationX, 0.01f);
        yaws.insert(e->addRotationY);
    }
    // With no sideways stagger all yaws would be equal, so distinct values are required only when
    // there is some: five projectiles must give five yaws.
    if (c.staggerX > 0) {
        EXPECT_EQ(yaws.size(), list.size()) << "fanned out";
    }
}

INSTANTIATE_TEST_SUITE_P(Spreads, SpreadTest,
                         ::testing::Values(SpreadCase{5, 10, 0, 100, 20},  // sideways only
                                           SpreadCase{3, 5, 5, 100, 33},   // 100 / 3 truncates
                                           SpreadCase{1, 0, 0, 35, 35}),
                         [](const auto& info) {
                             return "spread" + std::to_string(info.param.spread) + "_damage" +
                                    std::to_string(info.param.damage);
                         });

// The pistol must fire exactly its two rounds, since automatic reload is off in this fixture. The
// knife starts at 0 and must still reach at least six attacks, its count staying at 0.
TEST_F(AttackTest, AttacksSpendACartridgeEachAndStopWhenEmptyButUnlimitedWeaponsNeverRunDry) {
    struct Case {
        const char* weapon;
        int ammo;
        int shots;
        int ammoAfter;
    };
    for (Case c : {Case{"pistol", 2, 2, 0}, Case{"knife", 0, 6, 0}}) {
        SCOPED_TRACE(c.weapon);
        Arm(*w, me, c.weapon);
        Slot().currentAmmo = c.ammo;
        int before = Shots();
        HoldAttack(*w, {0, 1});
        // Long enough for six attacks of either weapon.
        Frames(static_cast<int>(6 * 0.5f / kStep) + 10);
        HoldAttack(*w, {0, 0});
        // Lets the last attack finish, so its shot is counted here and not in the next weapon's
        // round.
        Frames(40);
        int shots = Shots() - before;
        if (std::string(c.weapon) == "knife") {
            EXPECT_GE(shots, c.shots);
        } else {
            EXPECT_EQ(shots, c.shots);
        }
        EXPECT_EQ(Slot().currentAmmo, c.ammoAfter);
    }
}

struct ReloadCase {
    int maxAmmo, ammo, reserve, maxReserve;
    int ammoAfter, reserveAfter;
};

class ReloadTest : public AttackTest, public ::testing::WithParamInterface<ReloadCase> {};

// The number moved is the smaller of the free room and the reserve. With 10 of 30 loaded, a
// reserve of 100 gives 20 and leaves 80, while a reserve of 15 gives all 15 and ends at 25 and 0.
TEST_P(ReloadTest, TheCartridgesMoveWhenTheReloadTimeHasPassed) {
    const ReloadCase c = GetParam();
    WeaponData* rifle = Weapon(*w, "rifle");
    rifle->maxAmmo = c.maxAmmo;
    rifle->maxReserveAmmo = c.maxReserve;
    rifle->reloadDuration = 1.0f;
    rifle->clipOutFx = "clip_out";
    rifle->clipInFx = "clip_in";
    auto& sounds = RecordSounds(*w);
    Arm(*w, me, "rifle");
    Slot().currentAmmo = c.ammo;
    Slot().currentReserveAmmo = c.reserve;
    In(*w, [&] { me->Reload(); });
    EXPECT_TRUE(me->reload.isReloading);
    // Checked before any frame passes: the first sound belongs to the start of the reload, the
    // second to its end.
    EXPECT_EQ(sounds, std::vector<std::string>{"clip_out"});
    // Stops at about 0.9 s and then at about 1.1 s, on either side of the 1.0 s reload time.
    Frames(static_cast<int>(0.9f / kStep));
    EXPECT_EQ(Slot().currentAmmo, c.ammo) << "nothing moves before the time is up";
    Frames(static_cast<int>(0.2f / kStep));
    EXPECT_FALSE(me->reload.isReloading);
    EXPECT_EQ(Slot().currentAmmo, c.ammoAfter);
    EXPECT_EQ(Slot().currentReserveAmmo, c.reserveAfter);
    EXPECT_EQ(sounds, (std::vector<std::string>{"clip_out", "clip_in"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReloadTest,
                         ::testing::Values(ReloadCase{30, 10, 100, 200, 30, 80},
                                           ReloadCase{30, 10, 25, 200, 30, 5},
                                           ReloadCase{30, 10, 15, 200, 25, 0},
                                           ReloadCase{30, 0, 30, 200, 30, 0}),
                         [](const auto& info) {
                             const ReloadCase& c = info.param;
                             return "c" + std::to_string(c.ammo) + "_r" +
                                    std::to_string(c.reserve) + "_m" + std::to_string(c.maxAmmo);
                         });

TEST_F(AttackTest, AOneCartridgeCycleInsertsOneAndTheOwnerAsksForTheNextAtOnce) {
    Arm(*w, me, "revolver");  // six rounds, 0.5 s a cartridge
    Slot().currentAmmo = 3;
    Slot().currentReserveAmmo = 5;
    In(*w, [&] { me->Reload(); });
    ASSERT_TRUE(
        In(*w, [&] { return w->StepUntil([&] { return Slot().currentAmmo == 4; }, kStep, 60); }));
    EXPECT_EQ(Slot().currentReserveAmmo, 4);
    Frames(2);
    EXPECT_TRUE(me->reload.isReloading) << "the next cartridge follows";
    // Until the cylinder is full: three cycles in all, then nothing more to do.
    Frames(static_cast<int>(2.0f / kStep));
    EXPECT_EQ(Slot().currentAmmo, 6);
    EXPECT_EQ(Slot().currentReserveAmmo, 2);
    EXPECT_FALSE(me->reload.isReloading);
}

// What counts is whether attack is held when the cycle ends. The last case holds it from 0.15 s to
// 0.35 s only, so reloading goes on.
TEST_F(AttackTest, AttackHeldLateInAOneCartridgeCycleEndsTheCycleWithAnAttack) {
    struct Case {
        const char* name;
        float pressAt, releaseAt;  // fractions of the 0.5 s cycle; release < 0: held on
        bool attacks;
    };
    for (Case c : {Case{"held through", 0.0f, -1, true}, Case{"pressed late", 0.9f, -1, true},
                   Case{"let go early", 0.3f, 0.7f, false}}) {
        SCOPED_TRACE(c.name);
        Arm(*w, me, "revolver");
        Slot().currentAmmo = 3;
        Slot().currentReserveAmmo = 5;
        int shots = Shots();
        In(*w, [&] { me->Reload(); });
        float t = 0;
        // Runs a few steps past the 0.5 s cycle, so a held attack is still held when the cartridge
        // goes in.
        while (t < 0.5f + 3 * kStep) {
            if (t >= c.pressAt * 0.5f && (c.releaseAt < 0 || t < c.releaseAt * 0.5f)) {
                HoldAttack(*w, {0, 1});
            } else {
                HoldAttack(*w, {0, 0});
            }
            Frames(1);
            t += kStep;
        }
        HoldAttack(*w, {0, 0});
        // Brings the total to a little over 1.2 s: without an attack the second cartridge is in
        // (at 1.0 s) but not the third (at 1.5 s), hence 5.
        Frames(static_cast<int>(0.7f / kStep));
        if (c.attacks) {
            EXPECT_EQ(Shots() - shots, 1);
            EXPECT_EQ(Slot().currentAmmo, 3) << "one inserted, one fired";
            EXPECT_EQ(Slot().currentReserveAmmo, 4);
        } else {
            EXPECT_EQ(Shots() - shots, 0);
            EXPECT_EQ(Slot().currentAmmo, 5) << "the next cartridge went in";
        }
        // Lets a reload still under way run out before another case arms the weapon.
        Frames(static_cast<int>(1.5f / kStep));
    }
}

TEST_F(AttackTest, AnInterruptedReloadMovesNothingEvenAfterASecondRequest) {
    Arm(*w, me, "rifle");
    Slot().currentAmmo = 5;
    Slot().currentReserveAmmo = 50;
    In(*w, [&] { me->ServerReload(); });
    Frames(10);
    // A second request while reloading starts nothing and keeps the first one stoppable.
    In(*w, [&] { me->ServerReload(); });
    Frames(10);
    // Changing to the slot already selected is enough to stop the reload.
    In(*w, [&] { me->ServerChangeWeapon(me->selectWeaponIndex()); });
    EXPECT_FALSE(me->reload.isReloading);
    Frames(static_cast<int>(3.0f / kStep));
    EXPECT_EQ(Slot().currentAmmo, 5);
    EXPECT_EQ(Slot().currentReserveAmmo, 50);
}

TEST_F(AttackTest, WithoutAnAnimatedModelOrAmmunitionNoAttackPlays) {
    Arm(*w, me, "pistol");
    Slot().currentAmmo = 0;
    Slot().currentReserveAmmo = 0;
    HoldAttack(*w, {0, 1});
    Frames(30);
    EXPECT_FALSE(me->attack.isPlayingAttackAnim);
    EXPECT_EQ(Shots(), 0);
    HoldAttack(*w, {0, 0});
    Frames(5);
    In(*w, [&] {
        w->Destroy(me->characterModel.get());
        me->characterModel.reset();
    });
    Frames(1);
    // Gives ammunition back, so that the missing model is the only thing left to prevent the
    // attack.
    Slot().currentAmmo = 10;
    HoldAttack(*w, {0, 1});
    Frames(30);
    EXPECT_FALSE(me->attack.isPlayingAttackAnim);
    EXPECT_EQ(Slot().currentAmmo, 10);
}

}  // namespace
}  // namespace arena::testing
