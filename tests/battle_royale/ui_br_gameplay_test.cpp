/*
 * Checks the battle royale screen: its countdown and phase texts, the drop button, the rank panel
 * and the minimap. The text tests call static functions with tables of cases and need no match.
 * The others run a host and alice and move the match on with EndPhase; where a character must die
 * or gain points, the host's copy is changed and StepUntil waits for alice's side to follow. The
 * layout test repeats its overlap checks on several phone sizes at successive stages, from riding
 * the spawner to the end table.
 */
#include <gtest/gtest.h>

#include "network/base_network_game_manager.h"

#include <functional>

#include "../ui/touch_controls.h"
#include "battle_royale/ui_br_gameplay.h"
#include "battle_royale/ui_br_minimap.h"
#include "br_fixture.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_source.h"
#include "platform/ui/ui_system.h"
#include "ui/ui_gameplay.h"

namespace arena::testing {
namespace {

// 75.4 s is one minute and 15.4 s, shown as 01:15. 59.99 must stay 00:59 and not round up to a
// minute, and a countdown slightly below zero, which the room's whole-second steps can produce,
// shows as zero.
TEST(UIBRGameplayText, CountdownsShowMinutesAndSecondsWithFractionsDropped) {
    struct Case {
        float seconds;
        const char* shown;
    } cases[] = {
        {0.4f, "00:00"}, {75.4f, "01:15"}, {600, "10:00"}, {-0.3f, "00:00"}, {59.99f, "00:59"}};
    for (const Case& c : cases)
        EXPECT_EQ(UIBRGameplay::CountdownText(c.seconds), c.shown) << c.seconds;
}

// The fourth argument of PhaseMessage is the time limit: at 3 s a shrink message shows at 2.9 and
// is gone at exactly 3.0, while the two waiting phases still show at 100. A shrink phase fills in
// its text even when the result is false, so callers must go by the returned flag.
TEST(UIBRGameplayText, ShrinkMessagesShowOnlyAtTheStartOfTheirPhase) {
    struct Case {
        BRState state;
        float elapsed;
        bool visible;
        const char* message;
    } cases[] = {
        {BRState::WaitingForPlayers, 100, true, "Waiting for players...\n00:30"},
        {BRState::WaitingForFirstCircle, 100, true, "Safe zone will appear in\n00:30"},
        {BRState::ShrinkDelaying, 2.9f, true, "Safe zone shrinking in\n00:30"},
        {BRState::ShrinkDelaying, 3.0f, false, "Safe zone shrinking in\n00:30"},
        {BRState::Shrinking, 0.5f, true, "Safe zone is shrinking"},
        {BRState::Shrinking, 10, false, "Safe zone is shrinking"},
        {BRState::LastCircle, 0, false, ""},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(UIBRGameplay::PhaseMessage(c.state, "00:30", c.elapsed, 3, message), c.visible)
            << static_cast<int>(c.state) << " " << c.elapsed;
        EXPECT_EQ(message, c.message);
    }
}

class UIBRGameplayTest : public BattleRoyaleFixture {
protected:
    // The singleton is looked up with w as the current world, so it is that participant's own
    // screen. It is dereferenced unchecked, so call this once the match scene has loaded.
    UIBRGameplay& Hud(World& w) {
        return *In(w, [] { return UIBRGameplay::Singleton(); });
    }
    UIBRMinimap& Minimap(World& w) {
        return *In(w, [&] { return w.FindObjectOfType<UIBRMinimap>(); });
    }
    // The host and alice in a battle royale whose phases last ten minutes each.
    void StartHostAndAlice() {
        Join("host");
        Join("alice");
        StartBattleRoyale(0);
        // Once the wait for players is over, no phase runs out by itself within the frames stepped
        // here. That first wait keeps the scene's own length, as SetPhases does not touch it.
        SetPhases(*worlds[0], 600, 600, 600, 0);
    }
};

TEST_F(UIBRGameplayTest, TheDropButtonShowsWhileRidingAndTheRankAfterDeath) {
    StartHostAndAlice();
    World& host = *worlds[0];
    World& alice = *worlds[1];
    UIBRGameplay& hud = Hud(alice);
    Step(2);
    EXPECT_FALSE(hud.uiSpawn->activeSelf()) << "no drop while waiting";
    EXPECT_EQ(hud.textAlivePlayers->text,
              "2/" + std::to_string(In(host, [&] { return BR(host).countAllCharacters(); })));
    EXPECT_NE(hud.textGameState->text.find("Waiting for players..."), std::string::npos);
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(alice, BRState::WaitingForFirstCircle, 30));
    Step(2);
    EXPECT_TRUE(hud.uiSpawn->activeSelf());
    // The spawner may still be outside the spawnable area when the phase begins, so the click
    // waits until the host reports it inside, for up to 900 frames, 30 s at 30 frames a second.
    ASSERT_TRUE(
        StepUntil([&] { return In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); }); },
                  30 * 30));
    In(alice, [&] { hud.OnClickSpawn(); });
    ASSERT_TRUE(StepUntil([&] { return !hud.uiSpawn->activeSelf(); }, 15));
    EXPECT_TRUE(Extra(LocalCharacter(alice))->isSpawned());

    // Dead, alice sees her rank 3 s later: 2 of the room's places.
    In(host, [&] { CopyOf(host, LocalCharacter(alice)->viewId())->SetHp(0); });
    // With two players the first to die takes place 2. The wait ends when the rank has reached
    // alice's own record, and the frames below are counted from there.
    ASSERT_TRUE(StepUntil(
        [&] { return In(alice, [] { return BRMatchRecord::Current().localRank; }) == 2; }, 15));
    // This is 2 s after the rank arrived, still too early; the 35 frames below bring it to 95,
    // just past the 90 of a 3 s delay.
    Step(30 * 2);
    EXPECT_FALSE(hud.uiRankResult->activeSelf());
    Step(30 + 5);
    EXPECT_TRUE(hud.uiRankResult->activeSelf());
    EXPECT_EQ(hud.textRank->text,
              "2/" + std::to_string(In(alice, [&] { return BR(alice).countAllCharacters(); })));
}

// The drop button, the rank and the minimap, which sit on canvases above the match screen's,
// keep clear of its on-screen controls on the phones held either way, the minimap and the phase
// panel of the upgrade offer, and the rank of the respawn panel that comes with a death.
TEST_F(UIBRGameplayTest, TheDropButtonTheRankAndTheMinimapKeepClearOfTheTouchControls) {
    StartHostAndAlice();
    World& host = *worlds[0];
    World& alice = *worlds[1];
    auto source = std::make_unique<QueuedInputSource>();
    source->SetMobilePlatform(true);
    In(alice, [&] { InstallInputDevices(alice, std::move(source)); });
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(alice, BRState::WaitingForFirstCircle, 30));
    UIBRGameplay& hud = Hud(alice);
    // Keeps alice's world current to the end of the test, so direct calls such as
    // hud.OnClickSpawn() need no In; calls for the host still go through it.
    World::Scope scope(alice);
    auto* screen = alice.FindObjectOfType<UIGameplay>();
    ASSERT_NE(screen, nullptr);
    Transform* minimap = Minimap(alice).transform().Find("MinimapCorner");
    ASSERT_NE(minimap, nullptr);
    auto rectOf = [](const GameObject& o) { return o.GetComponent<RectTransform>()->rect(); };
    // Runs the given checks once per phone size. A resize is followed by two frames and a layout
    // pass, else the rectangles could still describe the previous screen. The fixed count of seven
    // controls keeps a missing one from passing unnoticed. A failing ASSERT in here leaves the
    // lambda, not the test.
    auto onEachPhone = [&](const std::function<void(const NamedRects&)>& expect) {
        for (const PhoneScreen& size : kPhoneScreens) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            UISystem::Of(alice)->SetScreenSize(size.width, size.height);
            Step(2);
            UISystem::Of(alice)->Layout();
            NamedRects controls =
                TouchControlRects(screen->transform().Find("MobileControls")->gameObject());
            ASSERT_EQ(controls.size(), 7u);
            if (minimap->gameObject().activeInHierarchy())
                ExpectClear("minimap", rectOf(minimap->gameObject()), controls);
            expect(controls);
        }
    };

    // Riding the spawner.
    onEachPhone([&](const NamedRects& controls) {
        ASSERT_TRUE(hud.uiSpawn->activeInHierarchy());
        ExpectClear("drop", rectOf(*hud.uiSpawn), controls);
    });

    // Dropped and killed.
    ASSERT_TRUE(
        StepUntil([&] { return In(host, [&] { return BR(host).IsSpawnerInsideSpawnableArea(); }); },
                  30 * 30));
    hud.OnClickSpawn();
    ASSERT_TRUE(StepUntil([&] { return !hud.uiSpawn->activeSelf(); }, 15));
    // Down, with an upgrade to choose: the match screen's offer stays clear of the minimap and
    // the phase panel.
    In(host, [&] { CopyOf(host, LocalCharacter(alice)->viewId())->set_statPoint(2); });
    ASSERT_TRUE(StepUntil(
        [&] { return screen->transform().Find("Attributes")->gameObject().activeSelf(); }, 60));
    onEachPhone([&](const NamedRects&) {
        Rect offer = rectOf(screen->transform().Find("Attributes")->gameObject());
        for (const GameObject* above :
             {&minimap->gameObject(), &hud.transform().Find("Status")->gameObject()})
            EXPECT_FALSE(offer.Overlaps(rectOf(*above)))
                << "the offer " << Describe(offer) << " under " << above->name() << " "
                << Describe(rectOf(*above));
    });
    In(host, [&] { CopyOf(host, LocalCharacter(alice)->viewId())->SetHp(0); });
    ASSERT_TRUE(StepUntil([&] { return hud.uiRankResult->activeSelf(); }, 30 * 5));
    onEachPhone([&](const NamedRects& controls) {
        Rect rank = rectOf(*hud.uiRankResult);
        ExpectClear("rank", rank, controls);
        GameObject& respawn = screen->transform().Find("Respawn")->gameObject();
        ASSERT_TRUE(respawn.activeInHierarchy());
        EXPECT_FALSE(rank.Overlaps(rectOf(respawn)))
            << "rank " << Describe(rank) << " over the respawn panel " << Describe(rectOf(respawn));
    });

    // The match over: the minimap and the phase panel are gone from over the end table, and on
    // a wide screen the rank sits beside it.
    In(host, [&] { BRRule(host)->EndMatch(); });
    ASSERT_TRUE(StepUntil(
        [&] {
            return In(alice, [] {
                BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton();
                return m && m->IsMatchEnded();
            });
        },
        30 * 10));
    onEachPhone([&](const NamedRects&) {
        EXPECT_FALSE(minimap->gameObject().activeInHierarchy());
        EXPECT_FALSE(hud.transform().Find("Status")->gameObject().activeInHierarchy());
        GameObject& table = screen->transform().Find("ScoreTable")->gameObject();
        ASSERT_TRUE(table.activeInHierarchy());
        // The overlap is not checked on a screen taller than it is wide; the return skips this
        // size alone and the loop goes on to the next.
        if (UISystem::Of(alice)->screenSize().y > UISystem::Of(alice)->screenSize().x) return;
        Rect rank = rectOf(*hud.uiRankResult);
        EXPECT_FALSE(rank.Overlaps(rectOf(table)))
            << "rank " << Describe(rank) << " over the end table " << Describe(rectOf(table));
    });
}

TEST_F(UIBRGameplayTest, TheMinimapPlacesThePlayerAndTheCirclesOnThePicture) {
    Join("host");
    Join("alice");
    StartBattleRoyale(0);
    World& host = *worlds[0];
    // One second to the first circle, then a 600 s delay in which the circle stands still, so its
    // radius and position do not change while they are compared.
    SetPhases(host, 1, 600, 600, 0);
    UIBRMinimap& map = Minimap(host);
    const Vector2 size = map.uiMapSize;
    ASSERT_GT(size.x, 0);
    Step(2);
    EXPECT_FALSE(map.uiCurrentCircle->gameObject().activeSelf()) << "no circle while waiting";
    EndPhase(host);
    ASSERT_TRUE(StepUntilState(host, BRState::WaitingForFirstCircle, 30));
    Step(2);
    EXPECT_FALSE(map.uiCurrentCircle->gameObject().activeSelf()) << "nor before the first";
    ASSERT_TRUE(StepUntilState(host, BRState::ShrinkDelaying, 30 * 3));
    Step(2);
    ASSERT_TRUE(map.uiCurrentCircle->gameObject().activeSelf());
    ASSERT_TRUE(map.uiNextCircle->gameObject().activeSelf());
    // The circle's marker spans its diameter on the picture.
    BRMiniMapCamera* camera = In(host, [] { return BRMiniMapCamera::Singleton(); });
    const float radius = In(host, [&] { return BR(host).currentRadius(); });
    // The marker's share of the picture is 2r / (2 * orthographicSize): a radius of 50 with an
    // orthographicSize of 100 on a picture 200 wide gives 100.
    EXPECT_NEAR(map.uiCurrentCircle->sizeDelta.x, radius / camera->orthographicSize * size.x,
                0.01f);
    // The player's marker sits where the camera sees the character (a frame ago: it rides the
    // spawner).
    const Vector3 p = In(host, [&] {
        return camera->WorldToViewportPoint(LocalCharacter(host)->transform().position());
    });
    // Positions count from the picture's top right corner, so viewport 1 maps to 0 and viewport 0
    // to -size: at 0.25 on a width of 200 the marker stands at -150.
    EXPECT_NEAR(map.uiPlayer->anchoredPosition.x, p.x * size.x - size.x, 1);
    EXPECT_NEAR(map.uiPlayer->anchoredPosition.y, p.y * size.y - size.y, 1);
    // Locked on the player: the marker stays in the middle and the circles move instead.
    const Vector2 circleBefore = map.uiCurrentCircle->anchoredPosition;
    map.lockCenterAtPlayer = true;
    Step();
    EXPECT_NEAR(map.uiPlayer->anchoredPosition.x, -size.x / 2, 0.01f);
    EXPECT_NEAR(map.uiPlayer->anchoredPosition.y, -size.y / 2, 0.01f);
    // Centring the player shifts the circle by the player's distance from the middle: with p.x at
    // 0.25 and a width of 200 it moves 50 to the right.
    EXPECT_NEAR(map.uiCurrentCircle->anchoredPosition.x - circleBefore.x, (0.5f - p.x) * size.x, 1);
    // A map twice as wide as tall stretches the circles into ellipses.
    map.uiMapSize = Vector2(2 * size.x, size.y);
    Step();
    EXPECT_NEAR(map.uiCurrentCircle->sizeDelta.x, 2 * map.uiCurrentCircle->sizeDelta.y, 0.01f);
}

}  // namespace
}  // namespace arena::testing
