/*
 * Bounds chat twice, on the way out and on the way in, and shows what passes until its time runs
 * out. A command passes its checks and leaves through RpcAll; the handlers bound in Awake take it
 * only from the view's owner, put it through Receivable and then call the matching show method.
 * Showing stamps a real-time clock, which Update compares with the visible durations to hide the
 * bubble or emoticon again. Sent and received calls are counted in separate windows, and in both
 * of them messages and emoticons share one allowance.
 */
#include "network/chatter_entity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "network/room_access.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_layout.h"

namespace arena {

namespace {

// Kept as a world global, so Local answers for the current world; Start fills it in.
struct LocalChatter {
    Ref<ChatterEntity> local;
};

// A UTF-8 code point takes at most four bytes: a longer text cannot be within the bound.
constexpr size_t kMaxMessageBytes = 4 * ChatterEntity::MAX_MESSAGE_LENGTH;

// An empty string counts as blank, because all_of holds for an empty range. Bytes of a multi-byte
// character are 0x80 or above and so match none of these.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
}

// Skips an unset reference and an object already in the wanted state, so Update can call it every
// frame.
void Show(const Ref<GameObject>& object, bool shown) {
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}

}  // namespace

// Refused events are not recorded, so repeated tries do not lengthen the wait. With limit 4 and
// window 5, events at 0, 1, 2 and 3 pass, one at 4 is refused, and one at 5 passes because the
// event at 0 has just expired. Expiry looks only at the front, which relies on callers passing
// times that do not go backwards.
bool ChatRateWindow::Allow(float now, int limit, float window) {
    while (!times_.empty() && now - times_.front() >= window)
        times_.pop_front();
    if (static_cast<int>(times_.size()) >= limit) return false;
    times_.push_back(now);
    return true;
}

int ChatMessageLength(const std::string& message) {
    return static_cast<int>(DecodeUtf8(message).size());
}

std::string ChatDisplayText(const std::string& message) {
    std::u32string chars = DecodeUtf8(message);
    for (char32_t& c : chars) {
        // Covers the control ranges on both sides of ASCII, line breaks and tabs included. Testing
        // code points rather than bytes matters: 0x80 to 0x9F also occur as trailing bytes inside
        // valid multi-byte characters.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = U' ';
    }
    return EncodeUtf8(chars);
}

ChatterEntity* ChatterEntity::Local() {
    return World::Current().Global<LocalChatter>().local.get();
}

void ChatterEntity::Awake() {
    Show(chatBubbleRoot, false);
    for (const auto& e : emoticons)
        Show(e, false);
    // What a player typed is shown as typed, never read as colour or weight.
    if (Text* t = chatBubbleText.get()) t->richText = false;
    OnRpcFrom(chat_calls::RpcShowChat, [this](const RpcInfo& info, const std::string& message) {
        // The owner test comes first, so a call from somebody else does not use up the owner's
        // receive allowance.
        if (!FromOwner(info) || !Receivable(info, &message)) return;
        RpcShowChat(message);
        const net::NetworkPlayer* owner = Owner();
        // The log takes the display form too, so a line break in a message cannot start a new log
        // line.
        Debug::LogDebug("Chat: " + (owner ? owner->nickname : std::string("?")) + " says \"" +
                        ChatDisplayText(message) + "\"");
    });
    OnRpcFrom(chat_calls::RpcShowEmoticon, [this](const RpcInfo& info, int id) {
        if (FromOwner(info) && Receivable(info, nullptr)) RpcShowEmoticon(id);
    });
}

void ChatterEntity::Start() {
    // Bots are room objects owned by the master client: only a player's own object chats.
    if (IsMine() && !IsRoomView()) world().Global<LocalChatter>().local = this;
}

void ChatterEntity::Update() {
    float now = Time::realtimeSinceStartup();
    if (now - lastShowChatBubbleTime >= chatBubbleVisibleDuration) Show(chatBubbleRoot, false);
    if (now - lastShowEmoticonTime >= emoticonVisibleDuration) Show(lastShowEmoticon, false);
}

// Serves the too-long and too-fast results; an empty message or a missing room is returned without
// a notice and leaves the previous one standing.
ChatSendResult ChatterEntity::Refuse(ChatSendResult result, const char* notice) {
    lastNotice_ = notice;
    lastNoticeTime_ = Time::realtimeSinceStartup();
    return result;
}

// The rate window is asked last, because asking it takes a slot: a blank, overlong or roomless
// command costs the sender nothing.
ChatSendResult ChatterEntity::CmdSendChat(const std::string& message) {
    if (IsBlank(message)) return ChatSendResult::Empty;
    // The cheap byte test runs first, so a text above 480 bytes is refused without being decoded.
    if (message.size() > kMaxMessageBytes || ChatMessageLength(message) > MAX_MESSAGE_LENGTH)
        return Refuse(ChatSendResult::TooLong, TOO_LONG_NOTICE);
    if (!IsMine() || !InRoom()) return ChatSendResult::NoRoom;
    if (!sent_.Allow(Time::realtimeSinceStartup(), SEND_LIMIT, SEND_WINDOW))
        return Refuse(ChatSendResult::TooFast, TOO_FAST_NOTICE);
    RpcAll(chat_calls::RpcShowChat, message);
    return ChatSendResult::Sent;
}

ChatSendResult ChatterEntity::CmdSendEmoticon(int id) {
    if (!IsMine() || !InRoom()) return ChatSendResult::NoRoom;
    if (!sent_.Allow(Time::realtimeSinceStartup(), SEND_LIMIT, SEND_WINDOW))
        return Refuse(ChatSendResult::TooFast, TOO_FAST_NOTICE);
    RpcAll(chat_calls::RpcShowEmoticon, id);
    return ChatSendResult::Sent;
}

// A null message means an emoticon, which is bounded by rate alone. An overlong message is dropped
// before the rate test and so takes no slot in the window.
bool ChatterEntity::Receivable(const RpcInfo& info, const std::string* message) {
    const char* reason = nullptr;
    if (message &&
        (message->size() > kMaxMessageBytes || ChatMessageLength(*message) > MAX_MESSAGE_LENGTH))
        reason = "too long";
    else if (!received_.Allow(Time::realtimeSinceStartup(), RECEIVE_LIMIT, SEND_WINDOW))
        reason = "too fast";
    if (!reason) return true;
    // One line per chatter: a flooding peer must not flood the log as well.
    if (!std::exchange(droppedLogged_, true)) {
        Debug::LogWarning("Chat from actor " + std::to_string(info.senderActor) + " dropped (" +
                          reason + "); further drops from it are not logged");
    }
    return false;
}

void ChatterEntity::RpcShowChat(const std::string& message) {
    if (Text* t = chatBubbleText.get()) {
        t->text = ChatDisplayText(message);
        FitChatBubble(t->text);
    }
    Show(chatBubbleRoot, true);
    lastShowChatBubbleTime = Time::realtimeSinceStartup();
}

// The id comes from a peer and is used as an index, so one out of range is ignored and whatever is
// showing stays. Otherwise all emoticons are hidden first, which keeps a single one visible.
void ChatterEntity::RpcShowEmoticon(int id) {
    if (id < 0 || id >= static_cast<int>(emoticons.size())) return;
    for (const auto& e : emoticons)
        Show(e, false);
    lastShowEmoticon = emoticons[static_cast<size_t>(id)];
    Show(lastShowEmoticon, true);
    lastShowEmoticonTime = Time::realtimeSinceStartup();
}

void ChatterEntity::FitChatBubble(const std::string& text) {
    Text* t = chatBubbleText.get();
    auto* rect = chatBubbleRoot ? chatBubbleRoot->GetComponent<RectTransform>() : nullptr;
    if (!t || !rect) return;
    // The bubble is laid out before the font measures the text, so it is sized by the
    // estimate, with room to spare: one line is not wrapped at all (a wider text than
    // estimated runs into the margin), more lines get room for the words wrapping moves down.
    float inner = std::max(chatBubbleMaxWidth - 2 * chatBubblePadding, t->fontSize);
    float width = EstimateTextWidth(text, t->fontSize, t->bold) * 1.15f;
    // With the default width 240 and padding 8, inner is 224. An estimate of 100 gives width 115
    // and one line; an estimate of 300 gives 345, and 345 * 1.1 / 224 is about 1.7, so two lines.
    // The floor of one font size on inner keeps this divisor from reaching zero or below when the
    // padding outweighs the maximum width.
    int lines = width <= inner ? 1 : static_cast<int>(std::ceil(width * 1.1f / inner));
    t->wrap = lines > 1;
    float w = lines > 1 ? chatBubbleMaxWidth : width + 2 * chatBubblePadding;
    float h =
        static_cast<float>(lines) * t->fontSize * 1.3f * t->lineSpacing + 2 * chatBubblePadding;
    // The width is at least two font sizes, so a one-letter message still gets a bubble of some
    // breadth.
    rect->sizeDelta = Vector2(std::max(w, 2 * t->fontSize), h);
}

void RegisterChatterTypes(ComponentRegistry& registry) {
    registry.Register<ChatterEntity>("ChatterEntity", [](FieldReader& r, ChatterEntity& c) {
        constexpr float kMax = std::numeric_limits<float>::max();
        r.Range("chatBubbleVisibleDuration", c.chatBubbleVisibleDuration, 0.0f, kMax);
        r.Range("emoticonVisibleDuration", c.emoticonVisibleDuration, 0.0f, kMax);
        r("chatBubbleRoot", c.chatBubbleRoot)("chatBubbleText", c.chatBubbleText)("emoticons",
                                                                                  c.emoticons);
        r.Range("chatBubbleMaxWidth", c.chatBubbleMaxWidth, 16.0f, 2048.0f);
        r.Range("chatBubblePadding", c.chatBubblePadding, 0.0f, 64.0f);
    });
}

}  // namespace arena
