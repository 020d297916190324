#include <gtest/gtest.h>

#include "br_fixture.h"
#include "economy/match_reward_handler.h"
#include "platform/physics/rigidbody.h"

namespace arena::testing {
namespace {

class BRCharacterEntityExtraTest : public BattleRoyaleFixture {
protected:
    CharacterEntity* OnHost(World& owner) {
        return CopyOf(*worlds[0], LocalCharacter(owner)->viewId());
    }

    bool Spawned(World& w, CharacterEntity* c) {
        return In(w, [&] { return Extra(CopyOf(w, c->viewId()))->isSpawned(); });
    }

    // Once the spawner is over the map the master drops everybody at once; every owner lands.
    void DropEveryone() {
        World& host = *worlds[0];
        ASSERT_TRUE(StepUntil(
            [&] { return In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); }); },
            30 * 30));
        In(host, [&] {
            for (CharacterEntity* c : Characters(host))
                Extra(c)->ServerCharacterSpawn();
        });
        ASSERT_TRUE(StepUntil(
            [&] {
                for (auto& w : worlds) {
                    if (!Extra(LocalCharacter(*w))->isGroundOnce()) return false;
                }
                return true;
            },
            30 * 10))
            << "everyone lands";
    }

    // Puts the owner's character at rest at the point (on the floor).
    void PlaceOwn(World& owner, Vector3 p) {
        CharacterEntity* c = LocalCharacter(owner);
        In(owner, [&] {
            c->transform().SetPosition(p);
            if (auto* body = c->GetComponent<Rigidbody>()) body->SetVelocity(Vector3(0));
            c->previousPosition.reset();
        });
    }
};

TEST_F(BRCharacterEntityExtraTest, OutsideTheZoneAShareOfMaximumHitPointsGoesEverySecond) {
    Join("host");
    Join("alice");
    StartBattleRoyale(0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    SetPhases(host, 600, 600, 600, 0.05f);
    // The first circle: radius 5 in the middle of the (walled, empty) waiting yard.
    for (BRPattern& p : BR(host).patterns) {
        p.circles[0].circleData->radius = 5;
        p.circles[0].circleData->transform().SetPosition(Vector3(0, 0, -160));
    }
    CharacterEntity* me = LocalCharacter(host);
    In(host, [&] {
        CharacterStats stats;
        stats.addMaxHp = 200 - me->TotalHp();
        me->set_addStats(stats);
        me->SetHp(me->TotalHp());
    });
    ASSERT_EQ(me->hp(), 200);
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(host, BRState::WaitingForFirstCircle, 30));
    DropEveryone();
    PlaceOwn(host, Vector3(5.01f, 0, -160));   // 0.01 outside
    PlaceOwn(alice, Vector3(0, 0, -155.01f));  // 0.01 inside
    Step(15);                                  // the master's copies follow their owners
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(host, BRState::ShrinkDelaying, 30 * 3));
    CharacterEntity* aliceOnHost = OnHost(alice);
    const int aliceHp = aliceOnHost->hp();
    std::vector<int> losses;
    std::vector<float> times;
    int hp = me->hp();
    for (int frame = 0; frame < 30 * 4; ++frame) {
        Step();
        if (me->hp() != hp) {
            losses.push_back(hp - me->hp());
            times.push_back(host.time().unscaledTime);
            hp = me->hp();
        }
    }
    ASSERT_GE(losses.size(), 3u);
    for (int loss : losses)
        EXPECT_EQ(loss, 10) << "ceil(0.05 x 200) a tick";
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], 1, 0.05);
    EXPECT_EQ(aliceOnHost->hp(), aliceHp) << "inside the zone nothing is lost";
    EXPECT_EQ(LocalCharacter(alice)->hp(), aliceHp);

    // One step further out, alice loses ceil(0.05 x 100) a second.
    PlaceOwn(alice, Vector3(0, 0, -154.99f));
    Step(30 * 2 + 15);
    EXPECT_GE(aliceHp - aliceOnHost->hp(), 5);
    EXPECT_EQ((aliceHp - aliceOnHost->hp()) % 5, 0);
}

TEST_F(BRCharacterEntityExtraTest, RidersDropByTheirButtonOverTheAreaOrWhenTheSpawnerLeavesIt) {
    Join("host");
    Join("alice");
    Join("bob");
    StartBattleRoyale(0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    World& bob = *worlds[2];
    SetPhases(host, 600, 600, 600, 0);
    CharacterEntity* me = LocalCharacter(host);
    CharacterEntity* aliceOwn = LocalCharacter(alice);
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(alice, BRState::WaitingForFirstCircle, 30));
    Step(2);
    // On the spawner: hidden, frozen, carried along on the owner's device.
    EXPECT_TRUE(aliceOwn->IsHidding());
    EXPECT_FALSE(aliceOwn->enabled());
    EXPECT_NEAR(Math::Distance(aliceOwn->transform().position(),
                               In(alice, [&] { return BR(alice).GetSpawnerPosition(); })),
                0, 0.5f);
    // Asking before the spawner is over the area does nothing; a request for someone else's
    // character is refused too.
    ASSERT_FALSE(In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); }));
    In(alice, [&] { Extra(aliceOwn)->CmdCharacterSpawn(); });
    Step(3);
    EXPECT_FALSE(Spawned(host, aliceOwn));
    ASSERT_TRUE(
        StepUntil([&] { return In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); }); },
                  30 * 30));
    In(bob, [&] { Extra(CopyOf(bob, me->viewId()))->CmdCharacterSpawn(); });
    Step(3);
    EXPECT_FALSE(Spawned(host, me)) << "bob cannot drop the host";
    In(alice, [&] { Extra(aliceOwn)->CmdCharacterSpawn(); });
    ASSERT_TRUE(StepUntil([&] { return Spawned(alice, aliceOwn) && Spawned(bob, aliceOwn); }, 10));
    Step(2);
    EXPECT_FALSE(aliceOwn->IsHidding());
    EXPECT_TRUE(aliceOwn->enabled());
    // Falling, she may be hurt but may not attack; once landed she may.
    EXPECT_FALSE(In(alice, [&] { return BR(alice).CanAttack(*aliceOwn); }));
    ASSERT_TRUE(StepUntil([&] { return Extra(aliceOwn)->isGroundOnce(); }, 30 * 5));
    EXPECT_TRUE(In(alice, [&] { return BR(alice).CanAttack(*aliceOwn); }));

    // The host never presses: it drops in the frame after the spawner left the area (the frame
    // that sees it outside).
    int framesOutside = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            if (Spawned(host, me)) return true;
            if (!In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); })) ++framesOutside;
            return false;
        },
        30 * 30));
    EXPECT_EQ(framesOutside, 1);
    EXPECT_FALSE(In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); }));
    const Vector3 dropped = me->transform().position();
    const Vector3 spawner = In(host, [&] { return BR(host).GetSpawnerPosition(); });
    EXPECT_LE(std::abs(dropped.x - spawner.x), 2.6f);
    EXPECT_LE(std::abs(dropped.z - spawner.z), 2.6f);
    // bob, asleep too, went with it.
    EXPECT_TRUE(Spawned(host, LocalCharacter(bob)));
}

TEST_F(BRCharacterEntityExtraTest,
       NobodyIsHurtBeforeDroppingNobodyRespawnsAndBotsFillTheFreePlaces) {
    Join("host");
    Join("alice");
    Join("bob");
    In(*worlds[0], [&] { Manager(*worlds[0]).maxConnections = 8; });
    StartBattleRoyale(10);
    World& host = *worlds[0];
    SetPhases(host, 600, 600, 600, 0);
    CharacterEntity* me = LocalCharacter(host);
    CharacterEntity* aliceOnHost = OnHost(*worlds[1]);
    auto hit = [&](CharacterEntity* victim) {
        In(host, [&] { victim->ReceiveDamage(me, 30); });
        Step();
    };
    // The waiting area: anyone may shoot, nobody is hurt, and spawning is allowed.
    EXPECT_TRUE(In(host, [&] { return BR(host).CanAttack(*me); }));
    const int full = aliceOnHost->hp();
    hit(aliceOnHost);
    EXPECT_EQ(aliceOnHost->hp(), full);
    EXPECT_TRUE(In(host, [&] { return BRRule(host)->RespawnCharacter(*me, {}); }));
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(host, BRState::WaitingForFirstCircle, 30));
    // Three players and room for eight: five bots, whatever fillBots says.
    ASSERT_TRUE(StepUntil([&] { return Characters(*worlds[1]).size() == 8; }));
    EXPECT_EQ(Manager(host).Characters.size(), 8u);
    EXPECT_FALSE(In(host, [&] { return BRRule(host)->RespawnCharacter(*me, {}); }));
    // Riding: no hits, no attacks.
    hit(aliceOnHost);
    EXPECT_EQ(aliceOnHost->hp(), full);
    EXPECT_FALSE(In(host, [&] { return BR(host).CanAttack(*me); }));

    // Every bot drops within a quarter of the flight after dropping became possible.
    ASSERT_TRUE(
        StepUntil([&] { return In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); }); },
                  30 * 30));
    const float opened = host.time().unscaledTime;
    const float quarter = In(host, [&] { return BR(host).spawnerMoveDuration(); }) / 4;
    auto bots = In(host, [&] { return host.FindObjectsOfType<BotEntity>(); });
    ASSERT_EQ(bots.size(), 5u);
    ASSERT_TRUE(StepUntil(
        [&] {
            for (BotEntity* b : bots) {
                if (!Extra(b)->isSpawned()) return false;
            }
            return true;
        },
        static_cast<int>(30 * (quarter + 1))));
    EXPECT_LE(host.time().unscaledTime - opened, quarter + 0.1f);

    // Dropped: hits count; the dead never respawn and a dead bot goes 5 s later, everywhere.
    // (The spawn's invincibility, long over, ends once the character runs again.)
    In(host, [&] { Extra(aliceOnHost)->ServerCharacterSpawn(); });
    Step(3);
    hit(aliceOnHost);
    EXPECT_LT(aliceOnHost->hp(), full);
    BotEntity* bot = bots[0];
    const int32_t botId = bot->viewId();
    In(host, [&] { bot->SetHp(0); });
    Step(30 * 4);
    EXPECT_NE(CopyOf(*worlds[2], botId), nullptr);
    In(host, [&] { bot->ServerRespawn(false); });
    EXPECT_EQ(bot->hp(), 0);
    Step(30 * 2);
    for (auto& w : worlds)
        EXPECT_EQ(CopyOf(*w, botId), nullptr) << w->name();
}

TEST_F(BRCharacterEntityExtraTest, TheDeadAreRankedByThoseLeftAndTheLastOneStandingWins) {
    Join("host");
    Join("alice");
    Join("bob");
    StartBattleRoyale(0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    World& bob = *worlds[2];
    SetPhases(host, 600, 600, 600, 0);
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(host, BRState::WaitingForFirstCircle, 30));
    DropEveryone();
    auto rankOf = [&](World& w) {
        return In(w, [] { return BRMatchRecord::Current().localRank; });
    };
    // Bob dies without an attacker (as in the zone), alice from a hit.
    In(host, [&] { OnHost(bob)->SetHp(0); });
    ASSERT_TRUE(StepUntil([&] { return rankOf(bob) == 3; }, 30));
    EXPECT_FALSE(In(bob, [] { return BRMatchRecord::Current().showLocalRank; }));
    EXPECT_FALSE(In(host, [&] { return BRRule(host)->IsMatchEnded(); }));
    In(host, [&] { OnHost(alice)->ReceiveDamage(LocalCharacter(host), 100000); });
    ASSERT_TRUE(StepUntil([&] { return rankOf(alice) == 2 && rankOf(host) == 1; }, 30));
    // The match ends for everyone, the rank screens come 3 s after the ranks, and rewards follow
    // the ranks.
    ASSERT_TRUE(StepUntil(
        [&] {
            for (auto& w : worlds) {
                if (!Manager(*w).IsMatchEnded()) return false;
            }
            return true;
        },
        45));
    Step(30 * 3);
    for (auto& w : worlds) {
        EXPECT_TRUE(In(*w, [] { return BRMatchRecord::Current().showLocalRank; })) << w->name();
        EXPECT_EQ(In(*w, [] { return MatchRewardHandler::lastMatchRank(); }), rankOf(*w))
            << w->name();
    }
    EXPECT_EQ(rankOf(host), 1);
    // Everyone counts down from 10 and leaves at 0.
    EXPECT_LE(BRRule(host)->EndMatchCountingDown(), 7);
    EXPECT_GE(BRRule(host)->EndMatchCountingDown(), 5);
    ASSERT_TRUE(StepUntil(
        [&] { return host.activeSceneName() == "menu" && alice.activeSceneName() == "menu"; },
        30 * 10));
    EXPECT_EQ(BRRule(host)->EndMatchCountingDown(), 0);
}

TEST_F(BRCharacterEntityExtraTest, ANewMasterFinishesTheRunningShrinkFromTheRoom) {
    Join("host");
    Join("alice");
    Join("bob");
    StartBattleRoyale(0);
    World& host = *worlds[0];
    World& alice = *worlds[1];
    SetPhases(host, 600, 1, 8, 0);
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(host, BRState::WaitingForFirstCircle, 30));
    DropEveryone();
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(alice, BRState::Shrinking, 30 * 5));
    Step(30 * 3);
    const float before = In(alice, [&] { return BR(alice).currentRadius(); });
    const float target = In(alice, [&] { return BR(alice).nextRadius(); });
    ASSERT_GT(before, target);
    In(host, [&] { Rooms()->LeaveRoom(); });
    ASSERT_TRUE(StepUntil([&] { return In(alice, [] { return IsMasterClient(); }); }));
    float last = In(alice, [&] { return BR(alice).currentRadius(); });
    bool monotonic = true;
    ASSERT_TRUE(StepUntil(
        [&] {
            const float r = In(alice, [&] { return BR(alice).currentRadius(); });
            monotonic = monotonic && r <= last + 1e-3f;
            last = r;
            return State(alice) != BRState::Shrinking;
        },
        30 * 8));
    EXPECT_TRUE(monotonic);
    EXPECT_LT(In(alice, [&] { return BR(alice).currentRadius(); }), before);
    EXPECT_NEAR(In(alice, [&] { return BR(alice).currentRadius(); }), target, 5);
    EXPECT_EQ(State(alice), BRState::ShrinkDelaying);
    EXPECT_EQ(In(alice, [&] { return BR(alice).currentCircle(); }), 1);
    // Bob sees the same zone.
    Step(3);
    EXPECT_EQ(In(*worlds[2], [&] { return BR(*worlds[2]).currentRadius(); }),
              In(alice, [&] { return BR(alice).currentRadius(); }));
}

}  // namespace
}  // namespace arena::testing
