/*
 * Keeps the battle royale HUD current by polling: each frame it reads the phase manager and the
 * local character's companion and writes text, gauge and panel visibility. Awake claims the
 * per-world singleton slot, builds the widgets the scene left unset and hides the drop and rank
 * panels. Update first repositions the built widgets, then refreshes the contents. The rank panel
 * is not polled and waits for a call to ShowRankResult. The drop button runs the other way, from a
 * click to a command on the local character.
 */
#include "battle_royale/ui_br_gameplay.h"

#include <cmath>

#include "battle_royale/br_character_entity_extra.h"
#include "character/character_entity.h"
#include "data/formats.h"
#include "network/base_network_game_manager.h"
#include "platform/input/input_devices.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_builder.h"

namespace arena {

namespace {
// Stored through World::Global, so the instance belongs to a world and not to the process.
struct UIBRGameplaySlot {
    Ref<UIBRGameplay> singleton;
};

// Null when there is no local character, when it is not a CharacterEntity, or when it lacks the
// companion, so callers must test the result.
BRCharacterEntityExtra* LocalExtra() {
    auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    return local ? local->GetComponent<BRCharacterEntityExtra>() : nullptr;
}

// Update asks for the same state frame after frame, so the switch is made only on a real change. A
// null object is ignored.
void SetActive(const Ref<GameObject>& object, bool active) {
    if (object && object->activeSelf() != active) object->SetActive(active);
}

const Color kPanel(0.05f, 0.07f, 0.10f, 0.78f);
const Color kGauge(0.0f, 0.45f, 0.70f, 1);
const Color kDrop(0.90f, 0.62f, 0.0f, 1);

// Bottom of the panels in the middle: wide, between the sticks; tall, above the sticks and the
// touch buttons over the right one. The rank comes with a death, so it sits above the match
// screen's respawn panel.
constexpr float kSpawnBottomWide = 110, kRankBottomWide = 348, kSpawnBottomTall = 452,
                kRankBottomTall = 720;
// The phase panel sits beside the minimap; on a wide touch screen, where the minimap moves right
// of the Chat and Scores buttons, at the top in the middle, where a battle royale has no clock.
constexpr Vector2 kStatusBesideMinimap{260, -180}, kStatusTopMiddle{0, -10};
// Once the match is over, on a wide screen, the rank moves left of the end table, under the Chat
// and Scores buttons (where the minimap was, which is gone with the phase panel by then).
constexpr Vector2 kRankBesideEndTable{16, -236};
}  // namespace

// Computed afresh on each call, so a resize or the end of the match shows up on the next frame.
// Without a UI system the screen counts as wide, as does a square one, and without a network
// manager the match counts as running.
BRHudScreen BRHudScreen::Of(World& world) {
    BRHudScreen screen;
    if (UISystem* ui = UISystem::Of(world)) screen.tall = ui->screenSize().y > ui->screenSize().x;
    screen.touch = Input::isMobilePlatform();
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    screen.matchOver = manager && manager->IsMatchEnded();
    return screen;
}

UIBRGameplay* UIBRGameplay::Singleton() {
    return World::Current().Global<UIBRGameplaySlot>().singleton.get();
}

std::string UIBRGameplay::CountdownText(float seconds) {
    // Rounds down before clamping: 75.4 becomes 75 and gives "01:15", while -0.2 becomes -1 and is
    // raised to 0. Minutes do not roll over into hours, so 3600 gives "60:00".
    const int whole = std::max(0, static_cast<int>(std::floor(seconds)));
    return Format::ZeroPadded(static_cast<int64_t>(whole / 60), 2) + ":" +
           Format::ZeroPadded(static_cast<int64_t>(whole % 60), 2);
}

// The two waiting phases show their message throughout, because it carries the countdown. The
// shrink phases show theirs only at the start: with a limit of 3, it shows at 2.9 seconds and is
// hidden at 3. The message is filled in even when the result is false.
bool UIBRGameplay::PhaseMessage(BRState state, const std::string& countdown, float elapsed,
                                float warnVisibleDuration, std::string& message) {
    switch (state) {
        case BRState::WaitingForPlayers:
            message = Format::Composite(WaitingForPlayersMessage, {countdown});
            return true;
        case BRState::WaitingForFirstCircle:
            message = Format::Composite(WaitingForFirstCircleMessage, {countdown});
            return true;
        case BRState::ShrinkDelaying:
            message = Format::Composite(ShrinkDelayingMessage, {countdown});
            return elapsed < warnVisibleDuration;
        case BRState::Shrinking:
            message = ShrinkingMessage;
            return elapsed < warnVisibleDuration;
        case BRState::LastCircle:
            message.clear();
            return false;
    }
    // Reached only by a state the switch does not list; the message then stays as the caller
    // passed it.
    return false;
}

void UIBRGameplay::Awake() {
    auto& slot = world().Global<UIBRGameplaySlot>();
    // The first instance keeps the slot; a later one still runs but is not what Singleton returns.
    if (!slot.singleton) slot.singleton = this;
    // Building comes before hiding, otherwise freshly built panels would miss the two calls below
    // and start visible.
    BuildMissingWidgets();
    SetActive(uiRankResult, false);
    SetActive(uiSpawn, false);
}

void UIBRGameplay::OnDestroy() {
    auto& slot = world().Global<UIBRGameplaySlot>();
    // Only the registered instance clears the slot, so destroying a second HUD leaves the first
    // one reachable.
    if (slot.singleton.get() == this) slot.singleton.reset();
}

void UIBRGameplay::BuildMissingWidgets() {
    World& w = world();
    Transform& root = transform();
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
    // Added only when absent, so an authored canvas keeps its own order. The 5 is one above the 4
    // that the minimap gives its canvas.
    if (!GetComponent<Canvas>()) gameObject().AddComponent<Canvas>().sortingOrder = 5;
    const Vector2 top(0.5f, 1), topLeft(0, 1), bottom(0.5f, 0), middle(0.5f, 0.5f);
    if (!textGameState) {
        RectTransform& r = ui::CreateRect(w, "GameState", root, top, {640, 90}, {0, -96});
        textGameState = &ui::CreateText(w, r.transform(), "", 28, TextAnchor::MiddleCenter);
        textGameState->bold = true;
    }
    // One missing widget is enough to build the panel, but only the missing ones are put in it;
    // authored ones stay where the scene has them.
    if (!textCurrentTimeCount || !currentTimeCountGage || !textAlivePlayers) {
        // Beside the minimap.
        RectTransform& panel =
            ui::CreateRect(w, "Status", root, topLeft, {236, 70}, kStatusBesideMinimap);
        // Decoration only, so it is kept from catching pointer input.
        ui::AddImage(panel, kPanel).raycastTarget = false;
        builtStatus_ = &panel;
        if (!textCurrentTimeCount) {
            RectTransform& r =
                ui::CreateRect(w, "Countdown", panel.transform(), {0, 1}, {110, 32}, {12, -8});
            textCurrentTimeCount =
                &ui::CreateText(w, r.transform(), "", 24, TextAnchor::MiddleLeft);
        }
        if (!textAlivePlayers) {
            RectTransform& r =
                ui::CreateRect(w, "Alive", panel.transform(), {1, 1}, {110, 32}, {-12, -8});
            textAlivePlayers = &ui::CreateText(w, r.transform(), "", 22, TextAnchor::MiddleRight);
        }
        if (!currentTimeCountGage) {
            RectTransform& back =
                ui::CreateRect(w, "Gauge", panel.transform(), {0.5f, 0}, {212, 12}, {0, 12});
            ui::AddImage(back, Color(1, 1, 1, 0.15f)).raycastTarget = false;
            RectTransform& fill = ui::CreateStretched(w, "Fill", back.transform());
            currentTimeCountGage = &ui::AddImage(fill, kGauge);
            // The filled type makes the bar follow fillAmount, which Update writes, so its
            // rectangle never needs resizing.
            currentTimeCountGage->type = ImageType::Filled;
            currentTimeCountGage->fillMethod = FillMethod::Horizontal;
            currentTimeCountGage->raycastTarget = false;
        }
    }
    if (!uiSpawn) {
        RectTransform& panel =
            ui::CreateRect(w, "Spawn", root, bottom, {260, 84}, {0, kSpawnBottomWide});
        Button& drop = ui::CreateButton(w, "DropButton", panel.transform(), middle, {240, 72},
                                        {0, 0}, "DROP", kDrop);
        // The listener captures a Ref and tests it at each click instead of relying on a raw this.
        Ref<UIBRGameplay> self(this);
        drop.onClick.AddListener([self] {
            if (self) self->OnClickSpawn();
        });
        uiSpawn = &panel.gameObject();
        builtSpawn_ = &panel;
    }
    // The panel and its text are built as a pair: if either is missing, both members end up
    // pointing at the new panel, even if the scene had set one of them.
    if (!uiRankResult || !textRank) {
        // In the middle, clear of the match screen's end dialog.
        RectTransform& panel =
            ui::CreateRect(w, "RankResult", root, bottom, {280, 150}, {0, kRankBottomWide});
        ui::AddImage(panel, kPanel);
        RectTransform& title =
            ui::CreateRect(w, "Title", panel.transform(), {0.5f, 1}, {260, 40}, {0, -10});
        ui::CreateText(w, title.transform(), "YOUR RANK", 26, TextAnchor::MiddleCenter);
        RectTransform& rank =
            ui::CreateRect(w, "Rank", panel.transform(), middle, {260, 90}, {0, -15});
        textRank = &ui::CreateText(w, rank.transform(), "", 60, TextAnchor::MiddleCenter,
                                   Color(1, 0.85f, 0.3f, 1));
        textRank->bold = true;
        uiRankResult = &panel.gameObject();
        builtRankResult_ = &panel;
    }
}

// Runs every frame so that rotation, resizing and the end of the match take effect at once.
// Authored widgets are never moved, because the built references are set only in
// BuildMissingWidgets.
void UIBRGameplay::PlaceBuiltWidgets() {
    const BRHudScreen screen = BRHudScreen::Of(world());
    if (builtSpawn_)
        builtSpawn_->anchoredPosition.y = screen.tall ? kSpawnBottomTall : kSpawnBottomWide;
    if (builtRankResult_) {
        const bool beside = screen.matchOver && !screen.tall;
        // Anchor, pivot and position must change together, since the position is measured from the
        // anchor. Beside the end table it is 16 right and 236 down from the top-left corner;
        // otherwise it is a height above the bottom middle.
        builtRankResult_->anchorMin = builtRankResult_->anchorMax = builtRankResult_->pivot =
            beside ? Vector2(0, 1) : Vector2(0.5f, 0);
        builtRankResult_->anchoredPosition =
            beside ? kRankBesideEndTable
                   : Vector2(0, screen.tall ? kRankBottomTall : kRankBottomWide);
    }
    if (builtStatus_) {
        // Phases mean nothing once the match is over.
        SetActive(&builtStatus_->gameObject(), !screen.matchOver);
        // The same condition moves the minimap's corner, so a tall touch screen keeps both in
        // their usual places.
        bool top = !screen.tall && screen.touch;
        builtStatus_->anchorMin = builtStatus_->anchorMax = builtStatus_->pivot =
            top ? Vector2(0.5f, 1) : Vector2(0, 1);
        builtStatus_->anchoredPosition = top ? kStatusTopMiddle : kStatusBesideMinimap;
    }
}

void UIBRGameplay::Update() {
    PlaceBuiltWidgets();
    BRGameplayManager* br = BRGameplayManager::Singleton();
    // Without a manager the widgets keep their last contents, though they have already been
    // placed.
    if (!br) return;
    const BRState state = br->currentState();
    const float countdown = br->CurrentCountdown();
    const float duration = br->currentDuration();
    const std::string clock = CountdownText(countdown);
    if (textCurrentTimeCount) textCurrentTimeCount->text = clock;
    // The bar fills as the phase runs: with a duration of 60 and 45 left, it stands at 15 / 60 =
    // 0.25. A phase without a duration shows a full bar and avoids dividing by zero.
    if (currentTimeCountGage)
        currentTimeCountGage->fillAmount = duration != 0 ? (duration - countdown) / duration : 1;
    if (textAlivePlayers) {
        textAlivePlayers->text = Format::N0(static_cast<int64_t>(br->countAliveCharacters())) +
                                 "/" + Format::N0(static_cast<int64_t>(br->countAllCharacters()));
    }
    if (textGameState) {
        std::string message;
        // Duration minus countdown is the time into the phase: 60 - 58 gives 2, which is within
        // the default limit of 3.
        const bool visible =
            PhaseMessage(state, clock, duration - countdown, gameStateWarnVisibleDuration, message);
        textGameState->text = message;
        if (textGameState->enabled() != visible) textGameState->SetEnabled(visible);
    }
    // Without a local character or its companion the drop panel mostly keeps its last state;
    // waiting for players hides it even when only the companion is missing.
    if (BaseNetworkGameCharacter::Local()) {
        BRCharacterEntityExtra* extra = LocalExtra();
        if (state == BRState::WaitingForPlayers) {
            SetActive(uiSpawn, false);
        } else if (extra) {
            SetActive(uiSpawn, !extra->isSpawned());
        }
    }
}

void UIBRGameplay::OnClickSpawn() {
    // Only sends the request. The panel goes away when Update later sees isSpawned turn true.
    if (BRCharacterEntityExtra* extra = LocalExtra()) extra->CmdCharacterSpawn();
}

// The total is read once, at the call, so the text does not change afterwards: rank 3 among 20
// stays "3/20". Without a manager the total is 0. Nothing in this class hides the panel again.
void UIBRGameplay::ShowRankResult(int rank) {
    BRGameplayManager* br = BRGameplayManager::Singleton();
    const int all = br ? br->countAllCharacters() : 0;
    if (textRank)
        textRank->text =
            Format::N0(static_cast<int64_t>(rank)) + "/" + Format::N0(static_cast<int64_t>(all));
    SetActive(uiRankResult, true);
}

}  // namespace arena
