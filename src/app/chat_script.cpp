/*
 * Plays a chat message into the input stream as if typed by a person, and tells when the result is
 * on screen. SayingInChat wraps an input source; on each Poll the wrapper passes on the inner
 * source's events and then adds those of at most one step of its script. ChatShows can be asked
 * separately whether the bubble, and if wanted an emoticon, is visible.
 */
#include "app/chat_script.h"

#include <algorithm>

#include "character/character_entity.h"
#include "network/chatter_entity.h"
#include "platform/engine/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "ui/ui_chat.h"

namespace arena::app {

namespace {

class SayingInChatSource : public InputDeviceSource {
public:
    SayingInChatSource(std::unique_ptr<InputDeviceSource> inner, std::string text, int emoticon)
        : inner_(std::move(inner)), text_(std::move(text)), emoticon_(emoticon) {}

    // Uses the current world, so one must be current when this is called. The inner source's
    // events come first, whether or not the script is ready to act.
    void Poll(std::vector<InputEvent>& out) override {
        inner_->Poll(out);
        // One step a frame: each key has to be seen by the chat before the next one comes.
        World& world = World::Current();
        auto* chat = world.FindObjectOfType<UIChat>();
        auto* character = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
        if (!chat || !character || character->IsDead() || !ChatterEntity::Local()) {
            // Losing the chat, the character or its life restarts the one second wait, but step_
            // is kept: the script resumes where it stopped and does not begin again.
            standingSince_ = -1;
            return;
        }
        float now = Time::unscaledTime();
        if (standingSince_ < 0) standingSince_ = now;
        if (now - standingSince_ < 1) return;  // the screen has faded in
        // Open, type, send; then, for an emoticon, open again, click its button and close.
        if (step_ > (emoticon_ >= 0 ? 10 : 4)) return;
        // Return goes down at 0, 3 and 5 (open, send, open again) and up one step later; the text
        // is step 2, the click 7 and 8, Escape 9 and 10.
        switch (step_++) {
            case 0:
            case 3:
            case 5:
                out.push_back(Key(InputEvent::Type::KeyDown, KeyCode::Return));
                break;
            case 1:
            case 4:
            case 6:
                out.push_back(Key(InputEvent::Type::KeyUp, KeyCode::Return));
                break;
            case 2: {
                InputEvent typed;
                typed.type = InputEvent::Type::Text;
                typed.text = text_;
                out.push_back(typed);
                break;
            }
            case 7:
                Click(*chat, true, out);
                break;
            case 8:
                Click(*chat, false, out);
                break;
            case 9:
                out.push_back(Key(InputEvent::Type::KeyDown, KeyCode::Escape));
                break;
            default:
                out.push_back(Key(InputEvent::Type::KeyUp, KeyCode::Escape));
                break;
        }
    }
    bool IsMobilePlatform() const override { return inner_->IsMobilePlatform(); }

private:
    static InputEvent Key(InputEvent::Type type, KeyCode key) {
        InputEvent e;
        e.type = type;
        e.key = key;
        return e;
    }
    // The emoticon's button: pressed, then released (the field was opened again before).
    void Click(UIChat& chat, bool press, std::vector<InputEvent>& out) const {
        // An index past the last button adds no events, yet the steps go on, so the field is still
        // closed by Escape. A negative index never gets here, since the script then ends at step
        // 4.
        if (emoticon_ >= static_cast<int>(chat.emoticonButtons.size())) return;
        Button* button = chat.emoticonButtons[static_cast<size_t>(emoticon_)].get();
        auto* rect = button ? button->GetComponent<RectTransform>() : nullptr;
        auto* canvas = chat.GetComponent<Canvas>();
        if (!rect || !canvas) return;
        // From canvas units to screen pixels: a centre at (100, 50) with scale factor 2 is clicked
        // at (200, 100).
        Vector2 at = rect->rect().center() * canvas->scaleFactor();
        InputEvent move;
        move.type = InputEvent::Type::MouseMotion;
        move.position = at;
        // The pointer is moved before the button event of the same frame, so that the click lands
        // on the emoticon.
        out.push_back(move);
        InputEvent click =
            Key(press ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, KeyCode::Mouse0);
        click.position = at;
        out.push_back(click);
    }

    std::unique_ptr<InputDeviceSource> inner_;
    std::string text_;
    int emoticon_;
    int step_ = 0;
    // Negative means that the wait has not begun.
    float standingSince_ = -1;
};

}  // namespace

std::unique_ptr<InputDeviceSource> SayingInChat(std::unique_ptr<InputDeviceSource> inner,
                                                std::string text, int emoticon) {
    return std::make_unique<SayingInChatSource>(std::move(inner), std::move(text), emoticon);
}

bool ChatShows(World& world, bool withEmoticon) {
    World::Scope scope(world);
    ChatterEntity* chatter = ChatterEntity::Local();
    if (!chatter || !chatter->chatBubbleRoot || !chatter->chatBubbleRoot->activeInHierarchy())
        return false;
    // With the field closed again: the words are above the player, not under the field.
    if (auto* chat = world.FindObjectOfType<UIChat>(); chat && chat->enterChatFieldVisible)
        return false;
    // Without an emoticon asked for, the visible bubble is enough; otherwise one active emoticon
    // of any kind will do.
    if (!withEmoticon) return true;
    return std::any_of(chatter->emoticons.begin(), chatter->emoticons.end(),
                       [](const Ref<GameObject>& e) { return e && e->activeInHierarchy(); });
}

}  // namespace arena::app
