// The gameplay screen of an offline match, clicked through its widgets as a player would: the
// respawn after death, a weapon within reach, a stat point, the score table and kill feed.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "../world/world_fixture.h"
#include "data/character_attributes.h"
#include "input/input_manager.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_source.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "touch_controls.h"
#include "ui/ui_black_fade.h"
#include "ui/ui_character_overhead.h"
#include "ui/ui_gameplay.h"
#include "ui/ui_scores.h"

namespace arena::testing {
namespace {

// Checks the gameplay screen by widget path while a queued input source stands in for the devices,
// so the names in the widget tree are part of what is tested. In the single-world tests
// StartWithScreen comes first: it starts the rule, swaps the input in, finds the screen, waits out
// the fade and enters the world's scope. A test then changes state inside In or pushes an event,
// steps as many frames as the screen needs to react, and reads the result through Shown and
// TextOf. The online test uses neither the shared screen nor the input, since it has two worlds
// and looks the screen up in each.
class UIGameplayTest : public WorldFixture {
protected:
    World& StartWithScreen(const std::string& rule = "death_match") {
        World& w = StartOffline(rule);
        auto source = std::make_unique<QueuedInputSource>();
        // Kept before the move gives the source away; the devices own it from the next line on.
        input = source.get();
        In(w, [&] { InstallInputDevices(w, std::move(source)); });
        Step();
        screen = In(w, [&] { return w.FindObjectOfType<UIGameplay>(); });
        EXPECT_NE(screen, nullptr) << "the rule puts the gameplay screen up";
        // The match comes out of black once the player's character is there; the fade takes
        // pointers until it is done.
        EXPECT_TRUE(StepUntil(
            [&] {
                // The scope is not entered yet, so the poll has to go through In. The null checks
                // let it go on waiting if the screen or its fade is not there.
                return In(w, [&] {
                    return screen && screen->blackFade &&
                           screen->blackFade->CurrentFadeState() ==
                               UIBlackFade::FadeState::FadeOutDone;
                });
            },
            120))
            << "the screen fades in from black";
        // The test reads the screen between frames as this participant.
        scope.emplace(w);
        return w;
    }

    // Hidden widgets are found too, which Shown depends on; only a path that does not exist counts
    // as a failure. It returns null then, so callers must check before they use the result.
    GameObject* Find(const std::string& path) {
        Transform* t = screen->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? &t->gameObject() : nullptr;
    }
    // The placeholder keeps a missing label apart from an empty one, which matters where a test
    // expects "".
    std::string TextOf(const std::string& path) {
        GameObject* o = Find(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text>";
    }
    // A widget whose parent is hidden counts as hidden, even if it is itself active.
    bool Shown(const std::string& path) {
        GameObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // Clicks the middle of the widget with the mouse, through the input devices.
    void Click(World& w, const std::string& path) {
        GameObject* o = Find(path);
        ASSERT_NE(o, nullptr);
        Vector2 p = In(w, [&] {
            UISystem* ui = UISystem::Of(w);
            ui->Layout();
            auto* rect = o->GetComponent<RectTransform>();
            return rect->rect().center();  // canvas units are pixels at 1280 x 720
        });
        // The pointer arrives a frame before the button goes down, so the press meets a widget the
        // mouse is already over. The delta is zero, so only the position changes.
        input->MoveMouse(p, Vector2(0));
        Step();
        input->PressKey(KeyCode::Mouse0, p);
        Step();
        input->ReleaseKey(KeyCode::Mouse0, p);
        Step();
    }

    QueuedInputSource* input = nullptr;
    UIGameplay* screen = nullptr;
    std::optional<World::Scope> scope;
};

TEST_F(UIGameplayTest, ShowsTheCharacterAndItsWeapons) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    Step(static_cast<int>(1.0f / kFrame) + 2);  // the match status comes once a second
    EXPECT_EQ(TextOf("Status/Level"), "LV1");
    EXPECT_EQ(TextOf("Status/MaxHp"), std::to_string(c->TotalHp()));
    EXPECT_EQ(TextOf("Status/HpBar/Text"),
              std::to_string(c->Hp()) + " / " + std::to_string(c->TotalHp()));
    // A slot is visible exactly when it holds a weapon, so this checks the empty slots as well as
    // the filled ones.
    for (int k = 0; k < CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT; ++k) {
        std::string slot = "Weapons/Slot" + std::to_string(k);
        EXPECT_EQ(Shown(slot), !c->equippedWeapons[k].IsEmpty()) << slot;
    }
    EXPECT_FALSE(Shown("Respawn"));
    EXPECT_FALSE(Shown("MatchEnd"));
    EXPECT_FALSE(TextOf("Match/Clock").empty()) << "the match clock runs";
}

TEST_F(UIGameplayTest, ADeadPlayerWaitsForTheCountdownThenRespawnsWithTheButton) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    float duration = Gameplay(w).respawnDuration;
    // Health is set directly, without a killer, which is enough to bring up the respawn panel.
    In(w, [&] { c->SetHp(0); });
    Step();
    EXPECT_TRUE(Shown("Respawn"));
    EXPECT_FALSE(Shown("Respawn/Buttons")) << "not before the countdown ran out";
    // One frame after the death the label still has to read the full duration, as a whole number.
    EXPECT_EQ(TextOf("Respawn/CountDown"), std::to_string(static_cast<int>(duration)));
    // The path resolves although the button is hidden, so a real click lands where it would be.
    Click(w, "Respawn/Buttons/Respawn");
    EXPECT_TRUE(c->IsDead()) << "a hidden button catches nothing";

    // The cast drops any part of a frame, and the two extra frames make sure that the countdown
    // has run out.
    Step(static_cast<int>(duration / kFrame) + 2);
    EXPECT_TRUE(Shown("Respawn/Buttons"));
    EXPECT_EQ(TextOf("Respawn/CountDown"), "0");
    Click(w, "Respawn/Buttons/Respawn");
    Step(3);
    EXPECT_FALSE(c->IsDead());
    EXPECT_EQ(c->Hp(), c->TotalHp());
    EXPECT_FALSE(Shown("Respawn"));

    // ... and plays on with the keys.
    Step(static_cast<int>(Gameplay(w).invincibleDuration / kFrame) + 2);
    // Measured only after the respawn and the wait for invincibility to end, so the distance comes
    // from the walk alone.
    Vector3 before = c->transform().position();
    input->PressKey(KeyCode::D);
    Step(30);
    input->ReleaseKey(KeyCode::D);
    EXPECT_GT(glm::length(c->transform().position() - before), 1) << "it walks again";
}

TEST_F(UIGameplayTest, AtTheEndTheTableTakesTheScreenAndNobodyIsOfferedARespawn) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    // The death comes first so that the respawn panel is up and the end of the match has to take
    // it away, rather than merely not show it.
    In(w, [&] { c->SetHp(0); });
    Step();
    EXPECT_TRUE(Shown("Respawn"));
    In(w, [&] { Rule(w, "death_match")->SetMatchTimeCountdown(0); });
    // The rule notices the expired clock in its own update, so the test steps until the match has
    // ended instead of counting on the next frame.
    ASSERT_TRUE(StepUntil([&] { return Manager(w).IsMatchEnded(); }, 120));
    Step();
    EXPECT_FALSE(Shown("Respawn"));
    EXPECT_TRUE(Shown("MatchEnd"));
    EXPECT_TRUE(Shown("ScoreTable"));
    // Nor is an upgrade, to a living character with a point to spend.
    In(w, [&] {
        c->SetHp(c->TotalHp());
        c->set_statPoint(1);
    });
    // In a running match an offer appears within this wait, as the stat point test shows. An
    // earlier check could pass just because the offer was late.
    Step(static_cast<int>(1.0f / kFrame) + 2);
    EXPECT_FALSE(Shown("Attributes"));
}

TEST_F(UIGameplayTest, LeavingGoesBlackFirstThenBackToTheMenu) {
    World& w = StartWithScreen();
    Click(w, "Leave");
    // The click has already taken three frames by now, so the scene is still there because of the
    // fade and not because no frame has passed.
    EXPECT_EQ(w.activeSceneName(), "arena") << "not before the screen is black";
    // From here the test asks only the world, since the screen belongs to the scene that is being
    // left.
    EXPECT_TRUE(StepUntil([&] { return w.activeSceneName() == "menu"; }, 120));
}

TEST_F(UIGameplayTest, AWeaponWithinReachIsListedAndTakenByClickOrKey) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    Place(w, c, kQuiet);
    // The item lies 3 units from where the character stands, which is out of reach. Moving the
    // character there afterwards shows that the list follows the distance and not the mere
    // existence of a pickup.
    Ref<PickupEntity> shotgun(
        SpawnItem<PickupEntity>(w, "pickup_shotgun", kQuiet + Vector3(0, 0.5f, 3)));
    Step();
    EXPECT_FALSE(Shown("Pickups"));
    Place(w, c, kQuiet + Vector3(0, 0, 3));
    Step(3);
    // Standing at the weapon does not take it; it is still there until the player chooses.
    ASSERT_TRUE(shotgun);
    ASSERT_TRUE(Shown("Pickups"));
    EXPECT_TRUE(Shown("Pickups/Weapon0"));
    EXPECT_FALSE(Shown("Pickups/Weapon1"));
    EXPECT_EQ(TextOf("Pickups/Weapon0/Title"), Weapon(w, "shotgun")->GetTitle());
    Click(w, "Pickups/Weapon0");
    Step(3);
    EXPECT_FALSE(shotgun);
    // The shotgun goes into slot index 1.
    EXPECT_EQ(c->equippedWeapons[1].weaponId, WeaponId("shotgun"));
    EXPECT_FALSE(Shown("Pickups"));

    // The desktop key takes the first one as well.
    Ref<PickupEntity> rifle(
        SpawnItem<PickupEntity>(w, "pickup_rifle", kQuiet + Vector3(3, 0.5f, 3)));
    // The rifle is put 3 units to the side, so the character again has to walk into reach before
    // the list comes back.
    Step();
    Place(w, c, kQuiet + Vector3(3, 0, 3));
    Step(3);
    ASSERT_TRUE(Shown("Pickups"));
    input->PressKey(KeyCode::F);
    Step();
    input->ReleaseKey(KeyCode::F);
    Step(3);
    EXPECT_FALSE(rifle);
}

TEST_F(UIGameplayTest, AStatPointIsSpentOnAnOfferedAttribute) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    // Two points are given so that one is left after the first is spent; the last check needs it
    // to see a second offer.
    In(w, [&] { c->set_statPoint(2); });
    Step(static_cast<int>(1.0f / kFrame) + 2);
    ASSERT_TRUE(Shown("Attributes"));
    // A set of pointers drops duplicates, so three entries at the end mean three different
    // attributes.
    std::set<CharacterAttributes*> offered;
    for (int i = 0; i < 3; ++i) {
        auto* entry =
            Find("Attributes/Choice" + std::to_string(i))->GetComponent<UIRandomAttribute>();
        ASSERT_NE(entry->attributes(), nullptr);
        offered.insert(entry->attributes());
        EXPECT_EQ(TextOf("Attributes/Choice" + std::to_string(i) + "/Title"),
                  entry->attributes()->title);
    }
    EXPECT_EQ(offered.size(), 3u) << "no attribute is offered twice at once";

    // Copied before the click, because the pick is proved by the sum of added stats changing,
    // whichever attribute happened to be offered first.
    CharacterStats before = c->addStats();
    Click(w, "Attributes/Choice0");
    Step(2);
    EXPECT_EQ(c->statPoint(), 1);
    EXPECT_NE(c->addStats(), before);
    // Only five frames have passed since the click began, well inside the pause, although a point
    // is still unspent.
    EXPECT_FALSE(Shown("Attributes")) << "the offer waits a second after a pick";
    Step(static_cast<int>(1.0f / kFrame) + 2);
    EXPECT_TRUE(Shown("Attributes")) << "then the next point is offered";
}

TEST_F(UIGameplayTest, ScoreTableRowsAndTheLocalRow) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    int local = In(w, [&] { return c->viewId(); });
    auto* top = Find("TopScores")->GetComponent<UINetworkGameScores>();
    // The table below has five entries for these three rows, so that the local player falls
    // outside them and needs the separate row.
    ASSERT_EQ(top->userRankings.size(), 3u);
    // Rows follow the position in the table, while ranks count only entries with a view id. The
    // entry with id 0 therefore leaves the third row blank, and Cid gets no row at all. The ranks
    // run Ann 1, Bob 2, Cid 3, Me 4; if the gap were counted, the local row would read "#5".
    std::vector<NetworkGameScore> table = {
        {901, "Ann", Team::None, 30, 3, 0, 1},  {902, "Bob", Team::None, 20, 2, 0, 2},
        {0, "gap", Team::None, 0, 0, 0, 0},     {903, "Cid", Team::None, 15, 1, 1, 1},
        {local, "Me", Team::None, 10, 1, 0, 3},
    };
    // No frame is stepped between this call and the reads below, so they see this table and not
    // one from the running match.
    In(w, [&] { screen->UpdateRankings(table); });
    EXPECT_EQ(TextOf("TopScores/Row1/Name"), "Ann");
    EXPECT_EQ(TextOf("TopScores/Row2/Rank"), "#2");
    EXPECT_EQ(TextOf("TopScores/Row3/Name"), "") << "the row without a view id takes no place";
    EXPECT_EQ(TextOf("TopScores/Local/Rank"), "#4") << "the local place beyond the rows";
    auto* name = Find("TopScores/Local/Name")->GetComponent<Text>();
    EXPECT_EQ(name->color, Color(1, 0.92156863f, 0.015686275f, 1));

    // Bob stood in the second row a moment ago, so an update that wrote only the rows it has
    // entries for would leave his name there.
    In(w, [&] { screen->UpdateRankings({table[0]}); });
    EXPECT_EQ(TextOf("TopScores/Row2/Name"), "") << "rows past the table are cleared";

    // The whole table is held open with Tab.
    EXPECT_FALSE(Shown("ScoreTable"));
    input->PressKey(KeyCode::Tab);
    Step(2);
    EXPECT_TRUE(Shown("ScoreTable"));
    input->ReleaseKey(KeyCode::Tab);
    Step(2);
    EXPECT_FALSE(Shown("ScoreTable"));
}

TEST_F(UIGameplayTest, KillNoticesFillTheFeedAndFade) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    Transform* lines = Find("KillFeed/Lines") ? &Find("KillFeed/Lines")->transform() : nullptr;
    ASSERT_NE(lines, nullptr);
    // The two notices differ on purpose: the first concerns two strangers and a known weapon, the
    // second has the local player as its victim and an id that belongs to no weapon.
    In(w, [&] {
        screen->KillNotify("Ann", "Bob", "rifle");
        screen->KillNotify("Cid", c->playerName(), "no_such_weapon");
    });
    // Only the notice about the local player's death sets this name; otherwise "Ann" from the
    // first one could be here.
    EXPECT_EQ(screen->killerName(), "Cid") << "the camera follows the killer";
    Step();
    ASSERT_EQ(lines->childCount(), 2);
    auto textOf = [](Transform* t) { return t->gameObject().GetComponentInChildren<Text>()->text; };
    EXPECT_EQ(textOf(lines->GetChild(0)),
              "Bob was killed by Ann's " + Weapon(w, "rifle")->GetTitle());
    // An unknown weapon id falls back to a fixed label, which is matched letter for letter.
    EXPECT_EQ(textOf(lines->GetChild(1)), c->playerName() + " was killed by Cid's Unknow Weapon");
    Step(static_cast<int>(4.0f / kFrame) + 2);
    // Counting children shows that the lines are removed from the feed and not just made
    // transparent.
    EXPECT_EQ(lines->childCount(), 0) << "each line goes after its time";
}

// Two players on the room service: the host's character kills the guest's; both screens
// show the kill in the feed and both rows in the table, and the guest reads who killed it.
TEST_F(UIGameplayTest, AKillInAnOnlineMatchReachesBothFeedsAndTables) {
    Join("host");
    Join("alice");
    StartOnlineMatch("death_match", 0, 300, 0);
    // The worlds are stored in the order of joining, so index 0 is the host and index 1 is alice.
    World& host = *worlds[0];
    World& guest = *worlds[1];
    Step(static_cast<int>(2.0f / kFrame));  // past the spawn's invincibility
    CharacterEntity* killer = LocalCharacter(host);
    CharacterEntity* victim = LocalCharacter(guest);
    // Each world has its own object for the same character. The view id is what they share, so it
    // is read in the guest's world and used to find the host's copy.
    const int victimId = In(guest, [&] { return victim->viewId(); });
    const std::string killerName = killer->playerName(), victimName = victim->playerName();
    const std::string weapon = In(host, [&] { return killer->GetWeaponData()->GetTitle(); });
    // The hit is dealt in the host's world, to its copy of the victim and with its own killer
    // object, so no pointer crosses from one world to the other. The amount is meant to kill at
    // once.
    In(host, [&] { CopyOf(host, victimId)->ReceiveDamage(killer, 100000); });

    // Looks the screen up again on each call and returns a placeholder when something is missing.
    // Unlike Find it records no failure, so it can be polled while a world is still catching up.
    auto text = [&](World& w, const std::string& path) {
        return In(w, [&] {
            auto* screen = w.FindObjectOfType<UIGameplay>();
            Transform* t = screen ? screen->transform().Find(path) : nullptr;
            Text* label = t ? t->gameObject().GetComponentInChildren<Text>(true) : nullptr;
            return label ? label->text : std::string("<none>");
        });
    };
    // A missing feed counts as zero lines, so the wait below simply goes on.
    auto feedLines = [&](World& w) {
        return In(w, [&] {
            auto* screen = w.FindObjectOfType<UIGameplay>();
            Transform* t = screen ? screen->transform().Find("KillFeed/Lines") : nullptr;
            return t ? t->childCount() : 0;
        });
    };
    // The notice may reach the two worlds in different frames, so each is waited for on its own
    // before its text is read.
    for (World* w : {&host, &guest}) {
        ASSERT_TRUE(StepUntil([&] { return feedLines(*w) == 1; }, 30)) << w->name();
        EXPECT_EQ(text(*w, "KillFeed/Lines"),
                  victimName + " was killed by " + killerName + "'s " + weapon)
            << w->name();
    }
    // This panel concerns the victim, so only the guest's screen is read.
    EXPECT_EQ(text(guest, "Respawn/KilledBy"), "Killed by " + killerName + " (" + weapon + ")");
    for (World* w : {&host, &guest}) {
        // The kill count is the signal that the new table has arrived; the names and the death
        // count are then read in the same frame.
        ASSERT_TRUE(StepUntil([&] { return text(*w, "ScoreTable/Row1/Kills") == "1"; }, 60))
            << w->name();
        EXPECT_EQ(text(*w, "ScoreTable/Row1/Name"), killerName) << w->name();
        EXPECT_EQ(text(*w, "ScoreTable/Row2/Name"), victimName) << w->name();
        EXPECT_EQ(text(*w, "ScoreTable/Row2/Deaths"), "1") << w->name();
    }
}

TEST_F(UIGameplayTest, EveryCharacterCarriesItsNameLevelAndHealthAbove) {
    // The team rule is needed here: the bar's colour and the coloured names depend on the player
    // having a team.
    World& w = StartWithScreen("team_death_match");
    CharacterEntity* player = LocalCharacter(w);
    BotEntity* bot = AddBot(w, kQuiet, {"pistol"}, "Target");
    Step(2);
    // Overheads are separate components that point at their character, so the match is made by
    // that pointer. Null means that the character has none.
    auto overheadOf = [&](CharacterEntity* c) -> UICharacterOverhead* {
        for (auto* o : w.FindObjectsOfType<UICharacterOverhead>())
            if (o->character.get() == c) return o;
        return nullptr;
    };
    UICharacterOverhead* mine = overheadOf(player);
    UICharacterOverhead* theirs = overheadOf(bot);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->textName->text, "Target");
    EXPECT_EQ(theirs->textLevel->text, "LV1");
    EXPECT_TRUE(mine->localMarker->activeSelf());
    EXPECT_FALSE(theirs->localMarker->activeSelf());
    ASSERT_NE(player->playerTeam(), Team::None);
    // More blue than red means team A, more red than blue means team B. Comparing the two truth
    // values tests whichever team the player was given, so the test does not depend on the
    // assignment.
    EXPECT_EQ(mine->teamColorImage->color.z > mine->teamColorImage->color.x,
              player->playerTeam() == Team::TeamA)
        << "blue for team A, orange for team B";

    // The kill feed names each side in its colour.
    In(w, [&] { screen->KillNotify("Target", player->playerName(), "pistol"); });
    Step();
    Transform* lines = &Find("KillFeed/Lines")->transform();
    ASSERT_EQ(lines->childCount(), 1);
    std::string line = lines->GetChild(0)->gameObject().GetComponentInChildren<Text>()->text;
    const char* colour = player->playerTeam() == Team::TeamA ? "#56B4E9" : "#E69F00";
    // Position 0 means that the line starts with the victim's coloured name. The rest of the line
    // is not checked here.
    EXPECT_EQ(line.find(std::string("<color=") + colour + ">" + player->playerName() + "</color>"),
              0u)
        << line;

    In(w, [&] { bot->SetHp(bot->TotalHp() / 2); });
    Step();
    // The tolerance takes up what halving an odd whole number loses: 50 of 101 is about 0.495.
    EXPECT_NEAR(theirs->fillHp->fillAmount, 0.5f, 0.01f);
    In(w, [&] { bot->SetHp(0); });
    Step();
    // Only the content is switched off; the overhead itself stays, so the pointer can still be
    // read.
    EXPECT_FALSE(theirs->content->activeSelf()) << "the dead carry no bar";
}

TEST_F(UIGameplayTest, OnATouchScreenTheJoystickMovesTheCharacter) {
    World& w = StartWithScreen();
    input->SetMobilePlatform(true);
    Step(2);
    ASSERT_TRUE(Shown("MobileControls"));
    CharacterEntity* c = LocalCharacter(w);
    Vector3 start = kQuiet - Vector3(10, 0, 0);
    Place(w, c, start);
    Step();
    // Layout has to run first, because the touch controls have only just come up and their
    // rectangles must be current.
    Vector2 stick = In(w, [&] {
        UISystem::Of(w)->Layout();
        return Find("MobileControls/MoveJoystick")->GetComponent<RectTransform>()->rect().center();
    });
    input->TouchDown(0, stick);
    Step();
    // The finger went down on the stick's centre a frame earlier, so this counts as a drag of 150
    // to the right. The height stays the same, which is why the character's z may hardly change.
    input->TouchMove(0, stick + Vector2(150, 0));
    Step(40);
    EXPECT_GT(c->transform().position().x, start.x + 2) << "pushed right, it walks right";
    EXPECT_NEAR(c->transform().position().z, start.z, 0.5f);
    input->TouchUp(0, stick + Vector2(150, 0));
    Step(2);
    // Letting go has to bring the axis back to exactly zero, or the character would walk on.
    EXPECT_EQ(In(w, [] { return InputManager::GetAxis("Horizontal", false); }), 0);

    // The whole table is held open with its button, as with Tab on a desktop.
    Vector2 scores = In(w, [&] {
        return Find("MobileControls/Scores")->GetComponent<RectTransform>()->rect().center();
    });
    // Finger 0 was lifted from the stick before, so its id is free to use again.
    input->TouchDown(0, scores);
    Step(3);
    EXPECT_TRUE(Shown("ScoreTable"));
    input->TouchUp(0, scores);
    Step(3);
    EXPECT_FALSE(Shown("ScoreTable"));
}

// Every panel the match screen puts up takes touches on its whole plate, so neither the plate
// nor a button on it may lie over a touch control, on the phones held either way; the panels
// shown together keep clear of each other, and each fits the screen, on a desktop window too.
TEST_F(UIGameplayTest, PanelsKeepClearOfTheTouchControlsOnEveryScreen) {
    World& w = StartWithScreen();
    CharacterEntity* c = LocalCharacter(w);
    // Takes panels that are up at the same time and tests them on each screen. The caller brings
    // the match into the right state first, since the check changes only the platform and the
    // size.
    auto check = [&](const std::vector<std::string>& panels) {
        std::vector<std::pair<PhoneScreen, bool>> screens{{{1280, 720}, false}};
        for (const PhoneScreen& phone : kPhoneScreens)
            screens.emplace_back(phone, true);
        for (const auto& [size, touch] : screens) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         (touch ? " touch" : " desktop"));
            // The platform and the size change together. Two frames let the controls and anchors
            // follow, and Layout makes the rectangles current before any is read.
            input->SetMobilePlatform(touch);
            UISystem::Of(w)->SetScreenSize(size.width, size.height);
            Step(2);
            UISystem::Of(w)->Layout();
            ASSERT_EQ(Shown("MobileControls"), touch);
            NamedRects controls = TouchControlRects(*Find("MobileControls"));
            // A desktop has no touch controls, so the list is empty there and the clearance checks
            // have nothing to compare. The fit and the overlap between panels still count.
            EXPECT_EQ(controls.size(), touch ? 7u : 0u);
            // The status, the clock, the leave button, the top rows and the weapon slots are
            // always up; they may touch each other but not the controls.
            for (const char* part : {"Status", "Match", "Leave", "TopScores", "Weapons"})
                ExpectClear(part, Find(part)->GetComponent<RectTransform>()->rect(), controls);

            // The bounds are in canvas units like the rectangles, not in pixels, as the two can
            // differ on a phone.
            Vector2 canvas = screen->GetComponent<Canvas>()->size();
            NamedRects plates;
            for (const std::string& panel : panels) {
                ASSERT_TRUE(Shown(panel)) << panel;
                Rect plate = Find(panel)->GetComponent<RectTransform>()->rect();
                EXPECT_TRUE(plate.x >= 0 && plate.y >= 0 && plate.x + plate.width <= canvas.x &&
                            plate.y + plate.height <= canvas.y)
                    << panel << " " << Describe(plate) << " fits the screen";
                // Each plate is compared with those collected before it, so each pair is tested
                // once and none with itself.
                for (const auto& [other, rect] : plates)
                    EXPECT_FALSE(plate.Overlaps(rect)) << panel << " and " << other;
                plates.emplace_back(panel, plate);
                ExpectClear(panel, plate, controls);
                // Buttons are tested on their own because a child may reach past the rectangle of
                // its plate.
                for (Button* b : Find(panel)->GetComponentsInChildren<Button>())
                    ExpectClear(panel + " button " + b->gameObject().name(),
                                b->GetComponent<RectTransform>()->rect(), controls);
            }
        }
    };

    // Alive: a weapon within reach and an upgrade to choose, at once.
    Place(w, c, kQuiet);
    SpawnItem<PickupEntity>(w, "pickup_shotgun", kQuiet + Vector3(0, 0.5f, 3));
    In(w, [&] { c->set_statPoint(2); });
    Step();
    Place(w, c, kQuiet + Vector3(0, 0, 3));
    // The wait is for the upgrade, which takes about a second to be offered; the weapon is listed
    // much sooner.
    Step(static_cast<int>(1.0f / kFrame) + 2);
    ASSERT_TRUE(Shown("Pickups/Weapon0"));
    check({"Pickups", "Attributes"});

    // Dead, with the respawn buttons up.
    Place(w, c, kQuiet);
    In(w, [&] { c->SetHp(0); });
    // The buttons appear only after the countdown, and they are part of what is measured.
    Step(static_cast<int>(Gameplay(w).respawnDuration / kFrame) + 2);
    ASSERT_TRUE(Shown("Respawn/Buttons"));
    check({"Respawn"});

    // Over: the end banner with its button over the whole table.
    In(w, [&] { Rule(w, "death_match")->SetMatchTimeCountdown(0); });
    ASSERT_TRUE(StepUntil([&] { return Manager(w).IsMatchEnded(); }, 120));
    // Given as a pair, so the banner may stand above the table but not lie on it.
    check({"MatchEnd", "ScoreTable"});
}

}  // namespace
}  // namespace arena::testing
