// Chat between two participants on the in-process hub: messages and emoticons shown above the
// sender on everyone's copy, in order, for their time; and the bounds on length and rate that
// the sender keeps and every receiver keeps again.
#include <gtest/gtest.h>

#include <string>

#include "match_fixture.h"
#include "network/chatter_entity.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text_layout.h"
#include "world/bot_entity.h"

namespace arena::testing {
namespace {

class ChatterEntityTest : public MatchFixture {
protected:
    void SetUp() override {
        Join("host");
        Join("alice");
        StartOnlineMatch("death_match", 1, 600, 0);
        host = worlds[0].get();
        alice = worlds[1].get();
        aliceId = LocalCharacter(*alice)->viewId();
        hostId = LocalCharacter(*host)->viewId();
    }

    ChatterEntity* Chatter(World& w, int32_t viewId) {
        CharacterEntity* c = CopyOf(w, viewId);
        return c ? c->GetComponent<ChatterEntity>() : nullptr;
    }
    ChatterEntity* LocalChatter(World& w) {
        return In(w, [] { return ChatterEntity::Local(); });
    }
    bool BubbleShown(World& w, int32_t viewId) {
        return Chatter(w, viewId)->chatBubbleRoot->activeSelf();
    }
    std::string Bubble(World& w, int32_t viewId) {
        return Chatter(w, viewId)->chatBubbleText->text;
    }
    // The emoticon shown above the character, or -1.
    int Emoticon(World& w, int32_t viewId) {
        ChatterEntity* c = Chatter(w, viewId);
        int shown = -1;
        for (size_t i = 0; i < c->emoticons.size(); ++i) {
            if (c->emoticons[i]->activeSelf()) {
                EXPECT_EQ(shown, -1) << "one emoticon at a time";
                shown = static_cast<int>(i);
            }
        }
        return shown;
    }
    bool Everywhere(const std::function<bool(World&)>& f) {
        for (auto& w : worlds) {
            if (!f(*w)) return false;
        }
        return true;
    }

    World* host = nullptr;
    World* alice = nullptr;
    int32_t aliceId = 0, hostId = 0;
};

TEST_F(ChatterEntityTest, TheLocalChatterIsThePlayersOwnCharacterNeverABot) {
    for (auto& w : worlds) {
        ASSERT_NE(LocalChatter(*w), nullptr) << w->name();
        EXPECT_EQ(&LocalChatter(*w)->gameObject(), &LocalCharacter(*w)->gameObject()) << w->name();
    }
    // A bot is owned by the master client too; a chatter on one never becomes the local one.
    BotEntity* bot = In(*host, [&] { return host->FindObjectOfType<BotEntity>(); });
    ASSERT_NE(bot, nullptr);
    In(*host, [&] { bot->gameObject().AddComponent<ChatterEntity>(); });
    Step(2);
    EXPECT_EQ(&LocalChatter(*host)->gameObject(), &LocalCharacter(*host)->gameObject());
}

TEST_F(ChatterEntityTest, AMessageShowsAboveTheSenderOnEveryoneInOrderAsPlainTextForItsTime) {
    ASSERT_NE(LocalChatter(*alice), nullptr);
    ChatterEntity& mine = *LocalChatter(*alice);
    In(*alice, [&] {
        EXPECT_EQ(mine.CmdSendChat("first"), ChatSendResult::Sent);
        EXPECT_EQ(mine.CmdSendChat("<color=red>second</color> <b>bold</b>"), ChatSendResult::Sent);
    });
    // The sender's own bubble waits for the server's relay like everyone else's.
    EXPECT_FALSE(BubbleShown(*alice, aliceId));
    const std::string last = "<color=red>second</color> <b>bold</b>";
    ASSERT_TRUE(
        StepUntil([&] { return Everywhere([&](World& w) { return BubbleShown(w, aliceId); }); }));
    for (auto& w : worlds) {
        EXPECT_EQ(Bubble(*w, aliceId), last) << w->name() << ": the later message last";
        EXPECT_FALSE(BubbleShown(*w, hostId)) << "above the sender only";
        // Shown as written: the markup is text, in the bubble's own colour.
        Text& text = *Chatter(*w, aliceId)->chatBubbleText;
        EXPECT_FALSE(text.richText);
        TextLayout layout = LayoutText(text, Rect{0, 0, 2000, 100}, EstimateTextWidth);
        std::string shown;
        for (const TextRun& run : layout.runs) {
            shown += run.text;
            EXPECT_EQ(run.color, text.color);
            EXPECT_FALSE(run.bold);
        }
        EXPECT_EQ(shown, last);
    }
    float duration = mine.chatBubbleVisibleDuration;
    Step(static_cast<int>((duration - 0.2f) / kFrame));
    EXPECT_TRUE(Everywhere([&](World& w) { return BubbleShown(w, aliceId); }));
    Step(static_cast<int>(0.4f / kFrame));
    EXPECT_TRUE(Everywhere([&](World& w) { return !BubbleShown(w, aliceId); }));
}

TEST_F(ChatterEntityTest, EmoticonsOutOfRangeAreIgnoredAndANewOneReplacesTheLastForItsFullTime) {
    ASSERT_NE(LocalChatter(*alice), nullptr);
    ChatterEntity& mine = *LocalChatter(*alice);
    int count = static_cast<int>(mine.emoticons.size());
    ASSERT_GE(count, 2);
    In(*alice, [&] {
        mine.CmdSendEmoticon(-1);
        mine.CmdSendEmoticon(count);
    });
    Step(10);
    for (auto& w : worlds)
        EXPECT_EQ(Emoticon(*w, aliceId), -1) << w->name();

    In(*alice, [&] { mine.CmdSendEmoticon(0); });
    ASSERT_TRUE(
        StepUntil([&] { return Everywhere([&](World& w) { return Emoticon(w, aliceId) == 0; }); }));
    Step(static_cast<int>(0.5f / kFrame));
    In(*alice, [&] { mine.CmdSendEmoticon(1); });
    // Each participant hides the first the moment the second arrives.
    ASSERT_TRUE(StepUntil([&] {
        for (auto& w : worlds) {
            int shown = Emoticon(*w, aliceId);
            EXPECT_TRUE(shown == 0 || shown == 1);
            if (shown != 1) return false;
        }
        return true;
    }));
    float duration = mine.emoticonVisibleDuration;
    Step(static_cast<int>((duration - 0.2f) / kFrame));
    EXPECT_TRUE(Everywhere([&](World& w) { return Emoticon(w, aliceId) == 1; }))
        << "the second one stays its full time, not the rest of the first one's";
    Step(static_cast<int>(0.4f / kFrame));
    EXPECT_TRUE(Everywhere([&](World& w) { return Emoticon(w, aliceId) == -1; }));
    EXPECT_FALSE(BubbleShown(*host, aliceId)) << "emoticons and text are apart";
}

TEST_F(ChatterEntityTest, OverLongAndOverRateCommandsAreRefusedWithANoticeToTheSender) {
    ASSERT_NE(LocalChatter(*alice), nullptr);
    ChatterEntity& mine = *LocalChatter(*alice);
    // Two-byte characters: the bound counts characters, and a message at it is shown whole.
    std::string atBound, beyond;
    for (int i = 0; i < ChatterEntity::MAX_MESSAGE_LENGTH; ++i)
        atBound += "\xC3\xA9";
    beyond = atBound + "e";
    In(*alice, [&] {
        EXPECT_EQ(mine.CmdSendChat(beyond), ChatSendResult::TooLong);
        EXPECT_EQ(mine.lastNotice(), ChatterEntity::TOO_LONG_NOTICE);
        EXPECT_EQ(mine.CmdSendChat("   "), ChatSendResult::Empty);
        EXPECT_EQ(mine.CmdSendChat(atBound), ChatSendResult::Sent);
    });
    ASSERT_TRUE(StepUntil([&] { return Bubble(*host, aliceId) == atBound; }));
    Step(static_cast<int>(ChatterEntity::SEND_WINDOW / kFrame) + 1);

    // A few messages in a few seconds, then refused until the window has passed.
    In(*alice, [&] {
        for (int i = 0; i < ChatterEntity::SEND_LIMIT; ++i)
            EXPECT_EQ(mine.CmdSendChat("m" + std::to_string(i)), ChatSendResult::Sent) << i;
        EXPECT_EQ(mine.CmdSendEmoticon(0), ChatSendResult::TooFast) << "emoticons count too";
        EXPECT_EQ(mine.CmdSendChat("one more"), ChatSendResult::TooFast);
        EXPECT_EQ(mine.lastNotice(), ChatterEntity::TOO_FAST_NOTICE);
    });
    std::string lastSent = "m" + std::to_string(ChatterEntity::SEND_LIMIT - 1);
    ASSERT_TRUE(StepUntil(
        [&] { return Everywhere([&](World& w) { return Bubble(w, aliceId) == lastSent; }); }));
    Step(static_cast<int>(ChatterEntity::SEND_WINDOW / kFrame) + 1);
    In(*alice, [&] { EXPECT_EQ(mine.CmdSendChat("again"), ChatSendResult::Sent); });
    ASSERT_TRUE(StepUntil([&] { return Bubble(*host, aliceId) == "again"; }));
}

TEST_F(ChatterEntityTest, ReceiversDropForgedMessagesOverTheBoundsOrNotFromTheOwner) {
    LogCapture log;
    ASSERT_NE(LocalChatter(*alice), nullptr);
    ChatterEntity& mine = *LocalChatter(*alice);
    Step(static_cast<int>(ChatterEntity::SEND_WINDOW / kFrame) + 1);
    std::string tooLong(ChatterEntity::MAX_MESSAGE_LENGTH + 1, 'x');
    // A client that skips its own checks: the remote call sent as it is.
    In(*alice, [&] { mine.RpcAll(chat_calls::RpcShowChat, tooLong); });
    Step(10);
    EXPECT_TRUE(Everywhere([&](World& w) { return !BubbleShown(w, aliceId); }));

    // A flood: each receiver shows no more than its own limit within the window.
    In(*alice, [&] {
        for (int i = 0; i < ChatterEntity::RECEIVE_LIMIT + 3; ++i)
            mine.RpcAll(chat_calls::RpcShowChat, "flood " + std::to_string(i));
    });
    std::string lastShown = "flood " + std::to_string(ChatterEntity::RECEIVE_LIMIT - 1);
    ASSERT_TRUE(StepUntil(
        [&] { return Everywhere([&](World& w) { return Bubble(w, aliceId) == lastShown; }); }));
    Step(10);
    EXPECT_TRUE(Everywhere([&](World& w) { return Bubble(w, aliceId) == lastShown; }));
    EXPECT_EQ(log.Count("Chat from actor"), worlds.size()) << "one line per chatter, not per call";

    // The host puts words in alice's mouth through its copy of her character: not hers, dropped.
    Step(static_cast<int>(ChatterEntity::SEND_WINDOW / kFrame) + 1);
    In(*host, [&] { Chatter(*host, aliceId)->RpcAll(chat_calls::RpcShowChat, "forged"); });
    Step(10);
    EXPECT_TRUE(Everywhere([&](World& w) { return Bubble(w, aliceId) == lastShown; }));
}

TEST_F(ChatterEntityTest, WithoutARoomThereIsNoLocalChatterAndSendingDoesNothing) {
    World& late = Join("late");
    Step(2);
    EXPECT_EQ(LocalChatter(late), nullptr) << "in the menu, not in a room";
    // A chatter that is not a network object of a room sends nothing.
    In(late, [&] {
        auto& c = late.CreateGameObject("Chatter").AddComponent<ChatterEntity>();
        EXPECT_EQ(c.CmdSendChat("anyone?"), ChatSendResult::NoRoom);
        EXPECT_EQ(c.CmdSendEmoticon(0), ChatSendResult::NoRoom);
    });
    // Leaving the room leaves the match scene, and its chatter with it.
    In(*alice, [&] { Manager(*alice).LeaveRoom(); });
    ASSERT_TRUE(StepUntil([&] { return alice->activeSceneName() == "menu"; }));
    Step(2);
    EXPECT_EQ(LocalChatter(*alice), nullptr);
}

}  // namespace
}  // namespace arena::testing
