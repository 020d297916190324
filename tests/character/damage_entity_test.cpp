// Damage entities in flight: what they hit, what they pass through, how they end.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "character/effect_entity.h"
#include "combat_fixture.h"

namespace arena::testing {
namespace {

// Fires damage entities in an offline world and checks what they do to characters, walls and their
// own attacker. The fixture puts the local character in a corner, records the sounds, and notes a
// target's hit points when it is placed, so that damage is read as a difference. FireAlongX
// launches a shot and steps the simulation before it returns, so its Ref may already be empty: an
// empty one means the entity was removed, a full one that it still flies. The range formula and
// the clip picker are tested without the fixture.
TEST(DamageEntityValuesTest, RangeIsSpeedTimesLifeTimePlusHalfTheRadius) {
    struct Case {
        float speed, lifeTime, radius, range;
    };
    // Speed counts at a tenth: 50 * 2 / 10 = 10, and a radius of 3 adds 1.5 for 11.5. At speed 0
    // only the half radius of 0.8 is left.
    for (Case c : {Case{50, 2, 0, 10}, Case{50, 2, 3, 11.5f}, Case{0, 1, 1.6f, 0.8f}}) {
        DamageEntity e;
        e.speed = c.speed;
        e.lifeTime = c.lifeTime;
        e.radius = c.radius;
        EXPECT_FLOAT_EQ(e.GetAttackRange(), c.range);
    }
}

TEST(CombatSoundTest, EveryClipOfAListCanBePicked) {
    World world;
    World::Scope scope(world);
    EXPECT_EQ(PickClipIndex(0), -1);
    EXPECT_EQ(PickClipIndex(1), 0);
    std::set<int> seen;
    // If the three clips are equally likely, 200 draws practically cannot miss one, so a set
    // without 2 points to an upper bound that is one too low.
    for (int i = 0; i < 200; ++i)
        seen.insert(PickClipIndex(3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2})) << "the last clip too";
}

class DamageEntityTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        w = &StartOffline();
        attacker = LocalCharacter(*w);
        Place(*w, attacker, kCorner);
        sounds = &RecordSounds(*w);
    }
    BotEntity* Target(Vector3 position, const std::string& name) {
        BotEntity* bot = AddTarget(*w, position, name);
        // Hurt subtracts from this value. A character that was not placed through Target has no
        // entry, and the map would supply 0 for it.
        startHp_[bot] = bot->hp();
        return bot;
    }
    // Hit points lost since the target was placed.
    int Hurt(CharacterEntity* c) { return startHp_[c] - c->hp(); }
    void Kill(CharacterEntity* c) {
        In(*w, [&] { c->SetHp(0); });
    }
    // Fires along +x from the corner and lets it fly for the given seconds.
    Ref<DamageEntity> FireAlongX(const std::string& prefab, float seconds, int damage = 20) {
        Place(*w, attacker, kCorner, 90);
        Ref<DamageEntity> e = Fire(*w, attacker, prefab, Vector3(1, 0, 0), damage);
        EXPECT_TRUE(e) << prefab;
        // Set before the first frame runs, so even an early hit finds clips to play and the
        // recorder can count it.
        if (e) e->hitFx = {"hit_a", "hit_b"};
        Frames(static_cast<int>(seconds / kStep));
        return e;
    }

    World* w = nullptr;
    CharacterEntity* attacker = nullptr;
    std::vector<std::string>* sounds = nullptr;

private:
    std::map<CharacterEntity*, int> startHp_;
};

TEST_F(DamageEntityTest, AProjectileHitsTheFirstLivingCharacterOnItsWayAndEnds) {
    BotEntity* target = Target(kCorner + Vector3(5, 0, 0), "target");
    Ref<DamageEntity> e = FireAlongX("damage_pistol", 0.5f);
    EXPECT_FALSE(e) << "removed after the hit";
    int hurt = Hurt(target);
    // The damage of 20 varies by up to a tenth either way, hence a range and not one number.
    EXPECT_GE(hurt, 18);
    EXPECT_LE(hurt, 22);
    EXPECT_EQ(sounds->size(), 1u);
    EXPECT_EQ(ObjectsNamed(*w, "effect_fizzle"), 0u) << "no explode effect after a hit";
}

TEST_F(DamageEntityTest, AProjectilePassesThroughACorpseAndHitsWhoIsBehind) {
    BotEntity* corpse = Target(kCorner + Vector3(3, 0, 0), "corpse");
    BotEntity* behind = Target(kCorner + Vector3(6, 0, 0), "behind");
    Kill(corpse);
    Ref<DamageEntity> e = FireAlongX("damage_pistol", 0.12f);
    ASSERT_TRUE(e) << "still flying past the corpse";
    // The pause has to fall between the two bodies, at 3 and 6 units: later, the target behind
    // would already be hurt.
    EXPECT_EQ(Hurt(behind), 0);
    Frames(20);
    EXPECT_FALSE(e);
    EXPECT_GT(Hurt(behind), 0);
    EXPECT_EQ(corpse->hp(), 0);
}

TEST_F(DamageEntityTest, ACorpseNextToALivingCharacterPassesTheBlastOnAndStops) {
    BotEntity* corpse = Target(kCorner + Vector3(4, 0, 0), "corpse");
    // Two units beside the line of flight, so the rocket itself misses and only its blast can
    // reach this one.
    BotEntity* near = Target(kCorner + Vector3(4, 0, 2), "near");
    Kill(corpse);
    Ref<DamageEntity> e = FireAlongX("damage_rocket", 1.0f);
    EXPECT_FALSE(e);
    EXPECT_GT(Hurt(near), 0);
    EXPECT_EQ(sounds->size(), 1u);
}

TEST_F(DamageEntityTest, AWallHitHurtsWhoIsWithinTheRadiusAndOnlyThenSounds) {
    struct Case {
        const char* name;
        bool someoneNear;
    };
    for (Case c : {Case{"nobody near", false}, Case{"someone near", true}}) {
        SCOPED_TRACE(c.name);
        sounds->clear();
        // The east wall's face is at x = 29.5; the rocket bursts there.
        BotEntity* bystander =
            c.someoneNear ? Target(Vector3(28, 0, kCorner.z + 2), "bystander") : nullptr;
        Ref<DamageEntity> e = FireAlongX("damage_rocket", 1.2f);
        EXPECT_FALSE(e) << "removed at the wall";
        EXPECT_EQ(ObjectsNamed(*w, "effect_explosion"), 0u) << "a hit is no expiry";
        if (c.someoneNear) {
            // The bystander is 2 units beside the flight line and 1.5 short of the wall, about 2.5
            // from the burst, so the radius has to reach it.
            EXPECT_GT(Hurt(bystander), 0);
            EXPECT_EQ(sounds->size(), 1u);
            In(*w, [&] { Network::Destroy(&bystander->gameObject()); });
        } else {
            EXPECT_TRUE(sounds->empty()) << "silently";
        }
        Frames(2);
    }
}

TEST_F(DamageEntityTest, AProjectileThatRunsOutOfTimeExplodesWhereItIs) {
    Place(*w, attacker, kCorner, 0);  // along +z: open ground for ten units
    Ref<DamageEntity> e = Fire(*w, attacker, "damage_rocket", Vector3(0, 0, 1), 20);
    ASSERT_TRUE(e);
    e->lifeTime = 0.3f;
    Vector3 last{0};
    for (int i = 0; i < 30 && e; ++i) {
        // Read before the frame, because the Ref is empty once the rocket is gone. The loop thus
        // leaves the position from one frame before the burst, and the tolerance below allows for
        // that last bit of flight.
        last = In(*w, [&] { return e->transform().position(); });
        Frames(1);
    }
    ASSERT_EQ(ObjectsNamed(*w, "effect_explosion"), 1u);
    Vector3 at = In(*w, [&] { return w->Find("effect_explosion")->transform().position(); });
    EXPECT_LT(Math::Distance(at, last), 0.5f);
    EXPECT_GT(at.z, kCorner.z + 3) << "it flew before it burst";
    Frames(static_cast<int>(0.7f / kStep));
    EXPECT_EQ(ObjectsNamed(*w, "effect_explosion"), 0u) << "the effect ends after its lifetime";
}

TEST_F(DamageEntityTest, AnEntityInsideItsOwnAttackerNeitherHitsNorStops) {
    Place(*w, attacker, kCorner, 0);
    int hp = attacker->hp();
    Ref<DamageEntity> ref = In(*w, [&] {
        return DamageEntity::InstantiateNewEntity(TemplateName{"damage_knife"}, false, Vector3(0),
                                                  Vector3(0, 0, 1), attacker->viewId(), 0, 0);
    });
    ASSERT_TRUE(ref);
    DamageEntity* e = ref.get();
    // Three frames lie within the knife's lifetime and the ten further ones go past it, so a
    // longer lifetime in the prefab would need a new count here.
    Frames(3);
    EXPECT_TRUE(ref);
    EXPECT_EQ(attacker->hp(), hp);
    EXPECT_EQ(In(*w, [&] { return e->transform().parent(); }),
              In(*w, [&] { return attacker->GetDamageLaunchTransform(false); }))
        << "a melee volume stays with its attacker";
    Frames(10);
    EXPECT_FALSE(ref) << "and ends after its lifetime";
}

}  // namespace
}  // namespace arena::testing
