// Battle royale matches on the in-process room service: the first participant creates the room
// under the battle royale rule and the others join during the waiting phase. Phases can be
// shortened on the master before they start, since it reads the pattern when a phase begins.
#pragma once

#include <string>
#include <vector>

#include "battle_royale/battle_royale_network_game_rule.h"
#include "battle_royale/br_character_entity_extra.h"
#include "battle_royale/br_gameplay_manager.h"
#include "network/match_fixture.h"
#include "world/bot_entity.h"

namespace arena::testing {

class BattleRoyaleFixture : public MatchFixture {
protected:
    static constexpr const char* kScene = "battle_royale";

    BattleRoyaleNetworkGameRule* BRRule(World& w) {
        return In(w, [] {
            return BaseNetworkGameInstance::FindGameRule<BattleRoyaleNetworkGameRule>(
                "battle_royale");
        });
    }
    BRGameplayManager& BR(World& w) {
        return *In(w, [] { return BRGameplayManager::Singleton(); });
    }
    BRState State(World& w) {
        return In(w, [&] { return BR(w).currentState(); });
    }
    BRCharacterEntityExtra* Extra(CharacterEntity* c) {
        return c ? c->GetComponent<BRCharacterEntityExtra>() : nullptr;
    }

    // Everyone in the battle royale scene with their own character, in the waiting phase.
    void StartBattleRoyale(int fillBots) {
        World& host = *worlds[0];
        auto* rule = BRRule(host);
        ASSERT_NE(rule, nullptr);
        rule->fillBots = fillBots;
        for (auto& w : worlds)
            Connect(*w);
        In(host, [&] {
            Manager(host).SetRoomOnlineScene(SceneNameField{kScene});
            Manager(host).SetGameRule(rule);
            Manager(host).CreateRoom();
        });
        ASSERT_TRUE(StepUntil([&] { return In(host, [] { return InRoom(); }); }));
        std::string room = In(host, [] { return Rooms()->CurrentRoom()->name; });
        for (size_t i = 1; i < worlds.size(); ++i)
            In(*worlds[i], [&] { Manager(*worlds[i]).JoinRoom(room); });
        ASSERT_TRUE(StepUntil([&] {
            for (auto& w : worlds) {
                if (w->activeSceneName() != kScene || !LocalCharacter(*w) ||
                    PlayerCharacters(*w) != worlds.size())
                    return false;
            }
            return true;
        })) << "everyone gets into the match and sees every player";
        // Every character has reported ready and been spawned in the waiting area.
        ASSERT_TRUE(StepUntil([&] {
            if (Manager(host).Characters.size() != worlds.size()) return false;
            for (CharacterEntity* c : Characters(host)) {
                if (!c->isReady) return false;
            }
            return true;
        }));
        ASSERT_EQ(State(host), BRState::WaitingForPlayers);
    }

    // Every circle of every pattern gets these timings and rate; the waits too.
    void SetPhases(World& host, float firstCircleWait, float delay, float duration, float rate) {
        BRGameplayManager& br = BR(host);
        br.waitForFirstCircleDuration = firstCircleWait;
        for (BRPattern& p : br.patterns) {
            for (BRCircle& c : p.circles) {
                c.shrinkDelay = delay;
                c.shrinkDuration = duration;
                c.hpRateDps = rate;
            }
        }
    }

    // Ends the running phase on the master at its next frame.
    void EndPhase(World& host) {
        In(host, [&] { BR(host).set_currentCountdown(0); });
    }

    bool StepUntilState(World& w, BRState state, int maxFrames = 30 * 60) {
        return StepUntil([&] { return State(w) == state; }, maxFrames);
    }

    const BRPattern& Pattern(World& host) {
        BRGameplayManager& br = BR(host);
        return br.patterns[static_cast<size_t>(In(host, [&] { return br.currentPattern(); }))];
    }
};

}  // namespace arena::testing
