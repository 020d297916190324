// Several participants of a match, each its own World built as the game builds it, on one
// in-process room service, stepped in turn with a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/match_setup.h"
#include "character/character_entity.h"
#include "data/game_instance.h"
#include "network/game_network_manager.h"
#include "network/room_access.h"
#include "platform/net/local_hub.h"
#include "rules/death_match_network_game_rule.h"

namespace arena::testing {

class MatchFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 30.0f;
    net::LocalHub hub;
    std::vector<std::unique_ptr<World>> worlds;
    std::vector<std::shared_ptr<net::ClientTransport>> transports;  // one per world, by index

    World& Join(const std::string& name) {
        app::ParticipantOptions o;
        o.name = name;
        o.nickname = name;
        o.seed = 1000 + worlds.size();
        o.transport = hub.Transport();
        transports.push_back(o.transport);
        worlds.push_back(app::MakeParticipant(o));
        EXPECT_TRUE(worlds.back()) << name;
        return *worlds.back();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            hub.Advance(kFrame);
            for (auto& w : worlds) {
                if (w) w->Step(kFrame);
            }
        }
    }

    // Steps until the condition holds (checked between frames), at most maxFrames.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            Step();
        }
        return condition();
    }

    template <class F>
    auto In(World& w, F&& f) {
        World::Scope scope(w);
        return f();
    }

    GameNetworkManager& Manager(World& w) {
        return *In(w, [] { return GameNetworkManager::Singleton(); });
    }

    DeathMatchNetworkGameRule* Rule(World& w, const std::string& name) {
        return In(w, [&] {
            return BaseNetworkGameInstance::FindGameRule<DeathMatchNetworkGameRule>(name);
        });
    }

    void Connect(World& w) {
        In(w, [&] { Manager(w).ConnectToMaster(); });
        ASSERT_TRUE(StepUntil([&] { return In(w, [] { return Rooms()->InLobby(); }); }))
            << w.name();
    }

    // The first participant creates a room under the rule and starts it; the others join.
    void StartOnlineMatch(const std::string& rule, int bots, int time, int kills) {
        World& host = *worlds[0];
        auto* r = Rule(host, rule);
        ASSERT_NE(r, nullptr);
        r->botCount = bots;
        r->matchTime = time;
        r->matchKill = kills;
        for (auto& w : worlds)
            Connect(*w);
        In(host, [&] {
            Manager(host).SetGameRule(r);
            Manager(host).CreateRoom();
        });
        ASSERT_TRUE(StepUntil([&] { return In(host, [] { return InRoom(); }); }));
        std::string room = In(host, [] { return Rooms()->CurrentRoom()->name; });
        for (size_t i = 1; i < worlds.size(); ++i) {
            In(*worlds[i], [&] { Manager(*worlds[i]).JoinRoom(room); });
        }
        ASSERT_TRUE(StepUntil([&] {
            for (auto& w : worlds) {
                if (w->activeSceneName() != "arena" ||
                    !In(*w, [] { return CharacterEntity::Local() != nullptr; }))
                    return false;
            }
            return true;
        })) << "everyone gets into the match";
        // ... and every participant has a copy of every player's character.
        ASSERT_TRUE(StepUntil([&] {
            for (auto& w : worlds) {
                if (PlayerCharacters(*w) != worlds.size()) return false;
            }
            return true;
        })) << "every participant sees every player";
    }

    size_t PlayerCharacters(World& w) {
        size_t n = 0;
        for (CharacterEntity* c : Characters(w)) {
            if (!In(w, [&] { return c->IsRoomView(); })) ++n;
        }
        return n;
    }

    std::vector<CharacterEntity*> Characters(World& w) {
        return In(w, [&] { return w.FindObjectsOfType<CharacterEntity>(); });
    }

    CharacterEntity* LocalCharacter(World& w) {
        return In(w,
                  [] { return dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local()); });
    }

    // The copy on participant w of the character with that view id.
    CharacterEntity* CopyOf(World& w, int32_t viewId) {
        return In(w, [&] { return CharacterEntity::FindByViewId(viewId); });
    }
};

}  // namespace arena::testing
