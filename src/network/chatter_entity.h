// Chat in a room: a participant's short text messages and emoticons, sent to everyone through
// the server (so the sender sees its own in the same order as the others) and shown for a few
// seconds above the sender's character. Length and rate are bounded on the sender, which gets a
// notice when a command is refused, and again on every receiver, since a peer may skip its own
// checks. A message is shown as plain text: markup in it is never read.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "network/match_behaviour.h"
#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/ref.h"

namespace arena {

class Text;

namespace chat_calls {
// Owner to all (relayed by the server): a text message, an emoticon identifier.
ARENA_REMOTE_CALL(RpcShowChat, std::string);
ARENA_REMOTE_CALL(RpcShowEmoticon, int);
}  // namespace chat_calls

// What became of a chat command.
enum class ChatSendResult { Sent, Empty, TooLong, TooFast, NoRoom };

// Counts events in a sliding window of time and refuses those beyond a limit.
class ChatRateWindow {
public:
    // True (and the event counted) when fewer than `limit` events lie within `window` seconds
    // before `now`.
    bool Allow(float now, int limit, float window);

private:
    std::deque<float> times_;
};

class ChatterEntity : public MatchBehaviour {
public:
    // A message holds at most this many characters (UTF-8 code points).
    static constexpr int MAX_MESSAGE_LENGTH = 120;
    // The sender sends at most SEND_LIMIT messages and emoticons within SEND_WINDOW seconds.
    static constexpr int SEND_LIMIT = 4;
    static constexpr float SEND_WINDOW = 5;
    // A receiver shows at most RECEIVE_LIMIT of one chatter's within SEND_WINDOW: twice the
    // sender's, so an honest sender's calls that arrive bunched after a stall are still shown.
    static constexpr int RECEIVE_LIMIT = 2 * SEND_LIMIT;
    static constexpr const char* TOO_LONG_NOTICE = "Message too long: at most 120 characters";
    static constexpr const char* TOO_FAST_NOTICE = "Sending too fast: wait a moment";

    float chatBubbleVisibleDuration = 2;
    Ref<GameObject> chatBubbleRoot;  // hidden when idle; sized to the message
    Ref<Text> chatBubbleText;
    float emoticonVisibleDuration = 2;
    std::vector<Ref<GameObject>> emoticons;  // one per emoticon identifier (the index)
    float chatBubbleMaxWidth = 240;          // canvas units; longer messages wrap
    float chatBubblePadding = 8;

    // Real time since start-up of the last bubble and emoticon shown.
    float lastShowChatBubbleTime = 0;
    float lastShowEmoticonTime = 0;
    Ref<GameObject> lastShowEmoticon;

    // The chatter of the local player's own character in the current world, or null. A room
    // object (a bot, which the master client owns) never is.
    static ChatterEntity* Local();

    // Send "RpcShowChat" / "RpcShowEmoticon" to all; a refusal leaves a notice for the sender.
    ChatSendResult CmdSendChat(const std::string& message);
    ChatSendResult CmdSendEmoticon(int id);

    // The notice of the last refused command (empty when none) and when it came (real time).
    const std::string& lastNotice() const { return lastNotice_; }
    float lastNoticeTime() const { return lastNoticeTime_; }

    void RpcShowChat(const std::string& message);
    void RpcShowEmoticon(int id);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    ChatSendResult Refuse(ChatSendResult result, const char* notice);
    // Whether a call from the owner passes the receiver's bounds (the rate, and for a message
    // its length); a peer's first dropped call is logged.
    bool Receivable(const RpcInfo& info, const std::string* message);
    void FitChatBubble(const std::string& text);

    ChatRateWindow sent_;
    ChatRateWindow received_;
    std::string lastNotice_;
    float lastNoticeTime_ = 0;
    bool droppedLogged_ = false;
};

// The message as it is shown: characters that are not valid UTF-8 become U+FFFD and control
// characters spaces; nothing else changes.
std::string ChatDisplayText(const std::string& message);
// Characters (code points) in a message; each byte that is not valid UTF-8 counts as one.
int ChatMessageLength(const std::string& message);

void RegisterChatterTypes(ComponentRegistry& registry);

}  // namespace arena
