// The shipped menu's match sounds in an offline match: a death, a pickup taken, and a pickup
// that goes with nobody near it (silent).
#include <set>

#include "audio/match_sounds.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "world/world_fixture.h"

namespace arena::testing {
namespace {

class MatchSoundsTest : public WorldFixture {
protected:
    // Steps frames and returns the clip names of the sounds that started meanwhile.
    std::multiset<std::string> Heard(World& w, int frames) {
        std::multiset<std::string> heard;
        for (int i = 0; i < frames; ++i) {
            Step();
            for (const auto& v : AudioSystem::Ensure(w).Voices()) {
                if (seen_.insert(v.id).second && !v.music) heard.insert(v.clip->name());
            }
        }
        return heard;
    }

    std::set<int> seen_;
};

TEST_F(MatchSoundsTest, DeathsAndTakenPickupsAreHeard) {
    World& w = StartOffline();
    CharacterEntity* player = LocalCharacter(w);
    Heard(w, 1);

    Place(w, player, kQuiet);
    In(w, [&] { SetSlot(player, 1, "rifle", 30, 50); });
    SpawnItem<PickupEntity>(w, "ammo_rifle", kQuiet + Vector3(0, 0.5f, 0));
    EXPECT_EQ(Heard(w, 4).count("pickup"), 1u);

    auto* far = SpawnItem<PickupEntity>(w, "ammo_rifle", kQuiet + Vector3(0, 0.5f, 20));
    Heard(w, 2);
    In(w, [&] { Network::Destroy(&far->gameObject()); });
    EXPECT_EQ(Heard(w, 3).count("pickup"), 0u);

    In(w, [&] { player->SetHp(0); });
    auto heard = Heard(w, 3);
    EXPECT_EQ(heard.count("death"), 1u);
    EXPECT_EQ(Heard(w, 10).count("death"), 0u);  // once per death
}

}  // namespace
}  // namespace arena::testing
