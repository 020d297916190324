// The battle royale part of the match HUD: the phase countdown and its gauge, the living and
// total characters, the phase message, the drop button while riding the spawner, and the final
// rank. It only reads the zone's shared state and the local character's companion. A scene may
// author the widgets and name them here; the ones left unnamed are built on the object's own
// canvas when it is created.
#pragma once

#include <string>

#include "battle_royale/br_gameplay_manager.h"
#include "platform/ui/graphic.h"

namespace arena {

// The window's shape and controls, which move the battle royale widgets the HUD builds itself:
// a tall screen, and the on-screen sticks and buttons shown (a mobile platform).
struct BRHudScreen {
    bool tall = false;
    bool touch = false;
    bool matchOver = false;  // the match screen's end table is up
    static BRHudScreen Of(World& world);
};

class UIBRGameplay : public Behaviour {
public:
    static constexpr const char* WaitingForPlayersMessage = "Waiting for players...\n{0}";
    static constexpr const char* WaitingForFirstCircleMessage = "Safe zone will appear in\n{0}";
    static constexpr const char* ShrinkDelayingMessage = "Safe zone shrinking in\n{0}";
    static constexpr const char* ShrinkingMessage = "Safe zone is shrinking";

    Ref<GameObject> uiSpawn;
    Ref<GameObject> uiRankResult;
    Ref<Text> textRank;
    Ref<Text> textGameState;
    Ref<Text> textAlivePlayers;
    Ref<Text> textCurrentTimeCount;
    Ref<Image> currentTimeCountGage;
    float gameStateWarnVisibleDuration = 3;

    // The live instance of the current world, or null.
    static UIBRGameplay* Singleton();

    void ShowRankResult(int rank);
    // The drop button: the local character asks to drop now.
    void OnClickSpawn();

    // Minutes and seconds, two digits each, fractions dropped ("01:15" for 75.4 s).
    static std::string CountdownText(float seconds);
    // The phase message and whether it shows, for the state and the time into the phase.
    static bool PhaseMessage(BRState state, const std::string& countdown, float elapsed,
                             float warnVisibleDuration, std::string& message);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    void BuildMissingWidgets();
    // Puts the widgets built here where the screen has room for them.
    void PlaceBuiltWidgets();

    Ref<RectTransform> builtStatus_, builtSpawn_, builtRankResult_;
};

}  // namespace arena
