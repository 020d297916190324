#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "world_fixture.h"

namespace arena::testing {
namespace {

class BotBrainTest : public WorldFixture {
protected:
    // What one sphere query over the physics world gives for the seeker: the first collider, in
    // the query's order, of another living character it may hurt.
    CharacterEntity* ByPhysicsQuery(World& w, BotEntity* seeker) {
        return In(w, [&] {
            CharacterEntity* found = nullptr;
            GameplayManager* gameplay = GameplayManager::Singleton();
            Physics::FirstOverlap(
                seeker->transform().position(), seeker->detectEnemyDistance, [&](Collider& c) {
                    auto* candidate = c.GetComponentInParent<CharacterEntity>();
                    if (!candidate || candidate == seeker || candidate->hp() <= 0) return false;
                    if (gameplay && !gameplay->CanReceiveDamage(*candidate, seeker)) return false;
                    found = candidate;
                    return true;
                });
            return found;
        });
    }
    CharacterEntity* EnemyOf(World& w, BotEntity* seeker) {
        return In(w, [&] {
            CharacterEntity* enemy = nullptr;
            return seeker->FindEnemy(enemy) ? enemy : nullptr;
        });
    }
};

TEST_F(BotBrainTest, TheEnemyIsTheFirstValidCharacterFoundNotTheNearest) {
    World& w = StartOffline();
    Place(w, LocalCharacter(w), kQuiet + Vector3(-10, 0, 0));
    // Made in this order, so found in this order.
    BotEntity* far = AddBot(w, kQuiet + Vector3(1.5f, 0, 0), {"pistol"}, "Far");
    BotEntity* near = AddBot(w, kQuiet + Vector3(0.8f, 0, 0), {"pistol"}, "Near");
    BotEntity* seeker = AddBot(w, kQuiet, {"pistol"}, "Seeker");
    for (BotEntity* b : {far, near})
        b->characteristic = BotEntity::Characteristic::NoneAttack;
    seeker->characteristic = BotEntity::Characteristic::NoneAttack;
    seeker->detectEnemyDistance = 2;  // the class default; the shipped bot looks further
    Step();
    auto enemyOf = [&](BotEntity* b) {
        return In(w, [&] {
            CharacterEntity* e = nullptr;
            return b->FindEnemy(e) ? e : nullptr;
        });
    };
    EXPECT_EQ(enemyOf(seeker), far);
    In(w, [&] { far->SetHp(0); });
    EXPECT_EQ(enemyOf(seeker), near) << "the dead are skipped";
    Pin(near, kQuiet + Vector3(3, 0, 0));
    Place(w, near, kQuiet + Vector3(3, 0, 0));
    Step(2);
    EXPECT_EQ(enemyOf(seeker), nullptr) << "beyond detectEnemyDistance";
}

TEST_F(BotBrainTest, TheSharedSearchFindsWhatASphereQueryFindsAsCollidersMoveComeAndGo) {
    World& w = StartOffline();
    Place(w, LocalCharacter(w), kQuiet + Vector3(-10, 0, 0));
    BotEntity* seeker = AddBot(w, kQuiet, {"pistol"}, "Seeker");
    std::vector<BotEntity*> others;
    for (int i = 0; i < 5; ++i)
        others.push_back(AddBot(w, kQuiet + Vector3(10, 0, 2.0f * i), {"pistol"}, "Other"));
    for (BotEntity* b : others)
        b->characteristic = BotEntity::Characteristic::NoneAttack;
    seeker->characteristic = BotEntity::Characteristic::NoneAttack;
    seeker->detectEnemyDistance = 2;
    Step();
    auto placeAll = [&](const std::vector<Vector3>& offsets) {
        In(w, [&] {
            for (size_t i = 0; i < others.size(); ++i)
                others[i]->transform().SetPosition(kQuiet + offsets[i]);
        });
    };
    const Vector3 away(0, 0, -12);

    // Moved by hand between two queries, with no physics step in between: around the seeker,
    // and on the very edge of its reach (the capsule's side 0.4 from its axis, its core 0.4 up).
    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-2.8f, 2.8f);
    const float edge = std::sqrt(2.4f * 2.4f - 0.4f * 0.4f);
    for (int round = 0; round < 30; ++round) {
        std::vector<Vector3> offsets;
        for (size_t i = 0; i < others.size(); ++i)
            offsets.push_back(Vector3(offset(random), 0, offset(random)));
        if (round % 3 == 0) offsets[round % others.size()] = Vector3(edge, 0, 0);
        placeAll(offsets);
        EXPECT_EQ(EnemyOf(w, seeker), ByPhysicsQuery(w, seeker)) << "round " << round;
    }

    // A collider enabled again comes after the others in the query's order.
    placeAll({Vector3(1, 0, 0), Vector3(0, 0, 1.5f), away, away, away});
    EXPECT_EQ(EnemyOf(w, seeker), others[0]);
    In(w, [&] {
        auto* capsule = others[0]->GetComponent<Collider>();
        capsule->SetEnabled(false);
        capsule->SetEnabled(true);
    });
    EXPECT_EQ(EnemyOf(w, seeker), others[1]);
    EXPECT_EQ(ByPhysicsQuery(w, seeker), others[1]);

    // A trigger below a character's object counts as that character: an arm reaching into the
    // sphere from a character that stands out of reach; then taken off, then not counted when
    // queries leave triggers out.
    placeAll({away, away, Vector3(-4, 0, 0), away, away});
    GameObject* arm = In(w, [&] {
        others[2]->transform().SetRotation(Math::Euler(0, 90, 0));  // facing the seeker
        GameObject& o = w.CreateGameObject("Arm", &others[2]->transform());
        o.transform().SetLocalPosition(Vector3(0, 0.5f, 2.5f));
        auto& box = o.AddComponent<BoxCollider>();
        box.SetIsTrigger(true);
        box.SetSize(Vector3(0.4f, 0.4f, 3));
        return &o;
    });
    EXPECT_EQ(EnemyOf(w, seeker), others[2]);
    EXPECT_EQ(ByPhysicsQuery(w, seeker), others[2]);
    In(w, [&] { EnsurePhysics(w).SetQueriesHitTriggers(false); });
    EXPECT_EQ(EnemyOf(w, seeker), nullptr);
    EXPECT_EQ(ByPhysicsQuery(w, seeker), nullptr);
    In(w, [&] {
        EnsurePhysics(w).SetQueriesHitTriggers(true);
        arm->transform().SetParent(nullptr);
    });
    EXPECT_EQ(EnemyOf(w, seeker), nullptr);
    EXPECT_EQ(ByPhysicsQuery(w, seeker), nullptr);

    // A character scaled up reaches further.
    placeAll({away, away, away, Vector3(2.5f, 0, 0), away});
    EXPECT_EQ(EnemyOf(w, seeker), nullptr);
    In(w, [&] { others[3]->transform().SetLocalScale(Vector3(2)); });
    EXPECT_EQ(EnemyOf(w, seeker), others[3]);
    EXPECT_EQ(ByPhysicsQuery(w, seeker), others[3]);
}

TEST_F(BotBrainTest, InATeamMatchTeamMatesAreNeverChosen) {
    World& w = StartOffline("team_death_match");
    Place(w, LocalCharacter(w), kQuiet + Vector3(-10, 0, 0));
    BotEntity* mate = AddBot(w, kQuiet + Vector3(0.8f, 0, 0), {"pistol"}, "Mate");
    BotEntity* foe = AddBot(w, kQuiet + Vector3(1.5f, 0, 0), {"pistol"}, "Foe");
    BotEntity* seeker = AddBot(w, kQuiet, {"pistol"}, "Seeker");
    In(w, [&] {
        mate->SetPlayerTeam(Team::TeamA);
        seeker->SetPlayerTeam(Team::TeamA);
        foe->SetPlayerTeam(Team::TeamB);
        for (BotEntity* b : {mate, foe, seeker})
            b->characteristic = BotEntity::Characteristic::NoneAttack;
    });
    Step();
    CharacterEntity* enemy = nullptr;
    EXPECT_TRUE(In(w, [&] { return seeker->FindEnemy(enemy); }));
    EXPECT_EQ(enemy, foe);
    In(w, [&] { foe->SetPlayerTeam(Team::TeamA); });
    EXPECT_FALSE(In(w, [&] { return seeker->FindEnemy(enemy); }));
}

TEST_F(BotBrainTest, ABotFiresWhatIsLoadedReloadsAndSwitchesOnlyWhenItCannotFire) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    BotEntity* bot = AddBot(w, kQuiet, {"pistol", "rifle"}, "Gunner");
    Place(w, player, kQuiet + Vector3(1.2f, 0, 0));
    In(w, [&] {
        bot->attackDuration = 0;
        // Nobody gets hurt: only the decisions are watched.
        player->ServerInvincible();
        bot->ServerInvincible();
    });
    Step();
    ASSERT_EQ(bot->selectWeaponIndex(), 0);
    // Only the two slots the test fills hold weapons (the loadout may bring more).
    In(w, [&] {
        for (size_t k = 2; k < bot->equippedWeapons.size(); ++k)
            bot->equippedWeapons[k] = EquippedWeapon{};
    });

    // Magazine empty, reserve left: a reload, no attack.
    In(w, [&] {
        bot->set_attackingActionId(-1);
        SetSlot(bot, 0, "pistol", 0, 10);
    });
    Step();
    EXPECT_LT(bot->attackingActionId(), 0);
    EXPECT_TRUE(bot->reload.isReloading);
    EXPECT_EQ(bot->selectWeaponIndex(), 0);

    // A loaded magazine and no reserve, as a picked-up weapon: it fires what is loaded.
    In(w, [&] {
        bot->InterruptReload();
        SetSlot(bot, 0, "pistol", 12, 0);
    });
    Step();
    EXPECT_GE(bot->attackingActionId(), 0);
    EXPECT_EQ(bot->selectWeaponIndex(), 0);

    // Nothing loaded, nothing in reserve: on to the next slot that can fire.
    In(w, [&] {
        bot->set_attackingActionId(-1);
        SetSlot(bot, 0, "pistol", 0, 0);
        SetSlot(bot, 1, "rifle", 30, 120);
    });
    Step();
    EXPECT_EQ(bot->selectWeaponIndex(), 1);
    Step();
    EXPECT_GE(bot->attackingActionId(), 0);

    // The last slot spent: the switch wraps around to a first slot that can fire again...
    In(w, [&] {
        bot->set_attackingActionId(-1);
        SetSlot(bot, 0, "pistol", 5, 0);
        SetSlot(bot, 1, "rifle", 0, 0);
    });
    Step();
    EXPECT_EQ(bot->selectWeaponIndex(), 0);

    // ...and skips slots that cannot; with none able to fire it keeps what it holds.
    In(w, [&] {
        bot->set_attackingActionId(-1);
        SetSlot(bot, 0, "pistol", 0, 0);
    });
    Step(3);
    EXPECT_EQ(bot->selectWeaponIndex(), 0);
    EXPECT_LT(bot->attackingActionId(), 0);
}

TEST_F(BotBrainTest, EveryBotStartsItsFirstLifeAtTheFullTotalOfItsBody) {
    World& w = StartOffline();
    In(w, [&] {
        auto* rule = dynamic_cast<BaseNetworkGameRule*>(Manager(w).gameRule);
        GameplayManager& gameplay = Gameplay(w);
        bool bodyRaisedTheTotal = false;
        // The presets are drawn at random: enough bots to meet the heavier bodies.
        for (int i = 0; i < 30; ++i) {
            auto* bot = dynamic_cast<BotEntity*>(rule->NewBot());
            ASSERT_NE(bot, nullptr);
            EXPECT_EQ(bot->hp(), bot->TotalHp()) << bot->playerName();
            bodyRaisedTheTotal |= bot->TotalHp() > gameplay.baseMaxHp;
        }
        EXPECT_TRUE(bodyRaisedTheTotal);
    });
}

TEST_F(BotBrainTest, AMeleeBotKeepsAttackingWithoutAnyAmmunition) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    BotEntity* bot = AddBot(w, kQuiet, {"knife"}, "Blade");
    Place(w, player, kQuiet + Vector3(1.2f, 0, 0));
    In(w, [&] {
        bot->attackDuration = 0;
        player->ServerInvincible();
    });
    Step(2);
    ASSERT_EQ(bot->selectWeaponIndex(), 3);
    EXPECT_GE(bot->attackingActionId(), 0);
}

TEST_F(BotBrainTest, ANoneAttackBotNeverAttacksButFacesWhereItWalks) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    BotEntity* bot = AddBot(w, kQuiet, {"pistol"}, "Pacifist");
    In(w, [&] {
        bot->characteristic = BotEntity::Characteristic::NoneAttack;
        bot->isFixRandomMoveAroundPoint = false;
        bot->updateMovementDuration = 100;
    });
    Place(w, player, kQuiet + Vector3(1.2f, 0, 0));
    Step(static_cast<int>(1.0f / kFrame));
    EXPECT_LT(bot->attackingActionId(), 0);
    Vector3 toTarget = bot->walkingTarget() - bot->transform().position();
    toTarget.y = 0;
    Vector3 forward = bot->transform().rotation() * Vector3(0, 0, 1);
    forward.y = 0;
    ASSERT_GT(Math::Magnitude(toTarget), 0.3f) << "still on its way";
    EXPECT_GT(glm::dot(Math::Normalized(forward), Math::Normalized(toTarget)), 0.95f);
}

TEST_F(BotBrainTest, ABotTouchingAWallChoosesANewWalkingTargetOnTheNextFrame) {
    World& w = StartOffline();
    Place(w, LocalCharacter(w), kQuiet + Vector3(-10, 0, 0));
    BotEntity* bot = AddBot(w, kQuiet, {"pistol"}, "Walker");
    In(w, [&] {
        bot->characteristic = BotEntity::Characteristic::NoneAttack;
        bot->isFixRandomMoveAroundPoint = false;
        bot->updateMovementDuration = 100;
    });
    Step();
    auto touch = [&](const char* object) {
        In(w, [&] {
            Collision contact;
            contact.collider = w.Find(object)->GetComponent<Collider>();
            contact.thisCollider = bot->GetComponent<Collider>();
            bot->OnCollisionStay(contact);
        });
    };
    const Vector3 first = bot->walkingTarget();
    touch("Floor");
    Step();
    EXPECT_EQ(bot->walkingTarget(), first) << "the floor is no wall";
    touch("WallEast");
    Step();
    EXPECT_NE(bot->walkingTarget(), first);

    // Pressed against the real east wall, it turns away instead of pushing on.
    Place(w, bot, Vector3(29.2f, 0, -24));
    const Vector3 before = bot->walkingTarget();
    Step(3);
    EXPECT_NE(bot->walkingTarget(), before);
}

}  // namespace
}  // namespace arena::testing
