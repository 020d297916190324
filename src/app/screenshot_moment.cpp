/*
 * Decides when a running world has reached a state worth capturing, and wraps an input source so
 * that one key stays down. AtScreenshotMoment is meant to be polled: for the lobby error and the
 * match end it keeps the first sighting in per-world state and answers true after a short delay,
 * while the death moments are measured from the character's own deathTime. The key wrapper works
 * separately, adding a key press after the events of the source it owns.
 */
#include "app/screenshot_moment.h"

#include "character/character_entity.h"
#include "network/base_network_game_manager.h"
#include "network/room_access.h"
#include "network/screens/ui_network_client_error.h"
#include "platform/engine/time.h"
#include "ui/ui_message_dialog.h"
#include "world/gameplay_manager.h"

namespace arena::app {

namespace {

// Owns the wrapped source, which must not be null because its calls are forwarded without a check.
class HoldingKeySource : public InputDeviceSource {
public:
    HoldingKeySource(std::unique_ptr<InputDeviceSource> inner, KeyCode key)
        : inner_(std::move(inner)), key_(key) {}

    void Poll(std::vector<InputEvent>& out) override {
        // The caller's vector may already hold events; only those the inner source adds in this
        // poll are searched.
        size_t first = out.size();
        inner_->Poll(out);
        bool press = !pressed_;
        for (size_t i = first; i < out.size(); ++i) {
            // A release would end the hold, so a new press is appended after it and the key ends
            // the poll down. Several releases in one poll still give one press.
            if (out[i].type == InputEvent::Type::FocusLost ||
                (out[i].type == InputEvent::Type::KeyUp && out[i].key == key_))
                press = true;
        }
        if (!press) return;
        InputEvent down;
        down.type = InputEvent::Type::KeyDown;
        down.key = key_;
        out.push_back(down);
        pressed_ = true;
    }
    bool IsMobilePlatform() const override { return inner_->IsMobilePlatform(); }

private:
    std::unique_ptr<InputDeviceSource> inner_;
    KeyCode key_;
    bool pressed_ = false;
};

// Unscaled seconds since the match's end was first seen, per world.
struct EndSeen {
    // Negative means not seen. The end and the lobby error have separate types so that their world
    // globals do not share a timer.
    float at = -1;
};
// The same for the lobby with the error up.
struct LobbySeen {
    float at = -1;
};

}  // namespace

std::optional<ScreenshotMoment> ScreenshotMomentFromName(std::string_view name) {
    if (name == "dead") return ScreenshotMoment::Dead;
    if (name == "respawn") return ScreenshotMoment::Respawn;
    if (name == "ended") return ScreenshotMoment::Ended;
    if (name == "reconnecting") return ScreenshotMoment::Reconnecting;
    if (name == "lobby-error") return ScreenshotMoment::LobbyError;
    return std::nullopt;
}

bool AtScreenshotMoment(World& world, ScreenshotMoment moment) {
    World::Scope scope(world);
    float now = Time::unscaledTime();
    if (moment == ScreenshotMoment::Reconnecting) {
        RoomService* rooms = Rooms();
        return rooms && rooms->Rejoining();
    }
    if (moment == ScreenshotMoment::LobbyError) {
        RoomService* rooms = Rooms();
        UINetworkClientError* errors = UINetworkClientError::Singleton();
        UIMessageDialog* dialog = errors ? errors->messageDialog.get() : nullptr;
        // The room list comes with the lobby: a frame later it is drawn.
        LobbySeen& seen = world.Global<LobbySeen>();
        const bool there = world.activeSceneName() == "menu" && !world.IsLoadingScene() && rooms &&
                           rooms->InLobby() && dialog && dialog->IsVisible();
        if (!there) {
            // Losing any condition restarts the wait, so the half second has to be unbroken.
            seen.at = -1;
            return false;
        }
        if (seen.at < 0) seen.at = now;
        return now - seen.at >= 0.5f;
    }
    if (moment == ScreenshotMoment::Ended) {
        BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
        EndSeen& seen = world.Global<EndSeen>();
        if (!manager || !manager->IsMatchEnded()) {
            // Cleared while no match has ended, so a later match in the same world gets its own
            // full second.
            seen.at = -1;
            return false;
        }
        if (seen.at < 0) seen.at = now;
        return now - seen.at >= 1;
    }
    // Dead and Respawn are left here; both need a local character that is currently dead.
    auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    if (!local || !local->IsDead()) return false;
    float dead = now - local->deathTime;
    if (moment == ScreenshotMoment::Dead) return dead >= 1;
    GameplayManager* gameplay = GameplayManager::Singleton();
    // The extra 0.2 seconds lets the respawn time pass first: with a respawnDuration of 5 this
    // turns true at 5.2 seconds after death, and without a GameplayManager at 0.2.
    return dead >= (gameplay ? gameplay->respawnDuration : 0) + 0.2f;
}

std::unique_ptr<InputDeviceSource> HoldingKey(std::unique_ptr<InputDeviceSource> inner,
                                              KeyCode key) {
    return std::make_unique<HoldingKeySource>(std::move(inner), key);
}

}  // namespace arena::app
