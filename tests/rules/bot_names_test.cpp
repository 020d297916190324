// A full room repeats bot presets: every bot still goes by a name of its own.
#include <gtest/gtest.h>

#include <set>

#include "../network/match_fixture.h"
#include "app/match_setup.h"
#include "world/bot_entity.h"

namespace arena::testing {
namespace {

class BotNamesTest : public MatchFixture {};

TEST_F(BotNamesTest, RepeatedPresetsAreNumbered) {
    World& w = Join("host");
    In(w, [&] {
        app::QuickPlay play;
        play.rule = "death_match";
        play.bots = 9;  // more bots than presets
        play.matchTime = 600;
        EXPECT_TRUE(app::StartOfflineMatch(w, play));
    });
    ASSERT_TRUE(StepUntil(
        [&] { return In(w, [&] { return w.FindObjectsOfType<BotEntity>().size() == 9; }); }));
    std::set<std::string> names;
    for (BotEntity* bot : In(w, [&] { return w.FindObjectsOfType<BotEntity>(); }))
        names.insert(bot->playerName());
    EXPECT_EQ(names.size(), 9u);
    bool numbered = false;
    for (const std::string& n : names)
        numbered |= n.size() > 2 && n[n.size() - 2] == ' ' && n.back() == '2';
    EXPECT_TRUE(numbered) << "the second of a preset reads \"<name> 2\"";
}

}  // namespace
}  // namespace arena::testing
