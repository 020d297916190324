// The chat input of an offline match, driven through the keyboard and mouse as a player would:
// Return opens the field and sends, the text shows above the player's own character, blanks
// are not sent, typing does not move the character or pick anything up, emoticon buttons, the
// notice of a refusal, and the phone's chat button.
#include <gtest/gtest.h>

#include <optional>

#include "../world/world_fixture.h"
#include "network/chatter_entity.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_source.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "ui/ui_chat.h"

namespace arena::testing {
namespace {

// Drives an offline match through a queue of synthetic input events, then reads the chat's widgets
// and the player's ChatterEntity directly. StartWithChat has to run first: it swaps in the queued
// source, finds the chat and enters the world's scope, on which Tap, Type, Click and the bare
// reads in the tests rely. Those three helpers push their events and step the world, so a check
// sees the state after a frame has taken the input. The last test goes without them: it joins a
// world outside a match, leaves input null and calls the chat's own methods.
class UIChatTest : public WorldFixture {
protected:
    World& StartWithChat() {
        World& w = StartOffline();
        auto source = std::make_unique<QueuedInputSource>();
        // Taken before the move, which hands ownership to the input devices; the raw pointer only
        // lets the tests push events.
        input = source.get();
        In(w, [&] { InstallInputDevices(w, std::move(source)); });
        Step();
        chat = In(w, [&] { return w.FindObjectOfType<UIChat>(); });
        EXPECT_NE(chat, nullptr) << "the match scene places the chat";
        scope.emplace(w);
        return w;
    }

    // Press and release get a frame each, so the key is seen held before it goes up. No text is
    // sent: a letter needs Type as well.
    void Tap(KeyCode key) {
        input->PressKey(key);
        Step();
        input->ReleaseKey(key);
        Step();
    }
    // The whole string arrives as one text event, without any key going down.
    void Type(const std::string& text) {
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = text;
        input->Push(e);
        Step();
    }
    // The path starts at the chat's own transform. Layout runs first so that the centre is
    // current, and that centre is used as the mouse position unscaled. A wrong path ends only this
    // helper; the test itself runs on.
    void Click(const std::string& path) {
        Transform* t = chat->transform().Find(path);
        ASSERT_NE(t, nullptr) << path;
        UISystem::Of(chat->world())->Layout();
        Vector2 p = t->gameObject().GetComponent<RectTransform>()->rect().center();
        input->MoveMouse(p, Vector2(0));
        Step();
        input->PressKey(KeyCode::Mouse0, p);
        Step();
        input->ReleaseKey(KeyCode::Mouse0, p);
        Step();
    }
    // Both the root object and the chat's own flag must be on, so a closed result needs just one
    // of them off.
    bool Open() const { return chat->enterChatRoot->activeSelf() && chat->enterChatFieldVisible; }
    bool Typing() const { return chat->enterChatField->isFocused(); }
    ChatterEntity& Mine(World& w) { return *LocalCharacter(w)->GetComponent<ChatterEntity>(); }

    QueuedInputSource* input = nullptr;
    UIChat* chat = nullptr;
    std::optional<World::Scope> scope;
};

TEST_F(UIChatTest, ReturnOpensTheFieldAndSendsTheTrimmedTextAboveThePlayerWhoStandsStill) {
    World& w = StartWithChat();
    CharacterEntity* c = LocalCharacter(w);
    ChatterEntity& mine = Mine(w);
    EXPECT_EQ(ChatterEntity::Local(), &mine);
    EXPECT_FALSE(Open()) << "hidden until the chat key";
    Tap(KeyCode::Return);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Typing());

    // The W that is typed moves nobody.
    input->PressKey(KeyCode::W);
    Type("w");
    Step(10);
    EXPECT_EQ(c->intent.inputMove, Vector2(0));
    input->ReleaseKey(KeyCode::W);
    // This is appended to the "w" already in the field. The leading blank thus ends up inside the
    // text and survives; sending trims only the two at the end.
    Type(" hi <b>there</b>  ");
    EXPECT_EQ(chat->enterChatField->text(), "w hi <b>there</b>  ");
    Tap(KeyCode::Return);
    EXPECT_FALSE(Open());
    EXPECT_EQ(chat->enterChatField->text(), "") << "the field is cleared for the next one";
    EXPECT_TRUE(mine.chatBubbleRoot->activeInHierarchy());
    EXPECT_EQ(mine.chatBubbleText->text, "w hi <b>there</b>");

    // Only spaces: nothing is sent and the field stays open for typing.
    Step(static_cast<int>((mine.chatBubbleVisibleDuration + 0.2f) / kFrame));
    // The wait covered the bubble's duration plus 0.2 seconds, so a bubble seen further down could
    // only come from the blanks.
    EXPECT_FALSE(mine.chatBubbleRoot->activeSelf());
    Tap(KeyCode::Return);
    Type("    ");
    Tap(KeyCode::Return);
    EXPECT_TRUE(Open());
    EXPECT_TRUE(Typing());
    EXPECT_FALSE(mine.chatBubbleRoot->activeSelf());
    Tap(KeyCode::Escape);
    EXPECT_FALSE(Open()) << "Escape closes it";
    Step(3);
    input->PressKey(KeyCode::W);
    Step(10);
    EXPECT_GT(c->intent.inputMove.y, 0) << "the keys move the character again";
    input->ReleaseKey(KeyCode::W);
}

TEST_F(UIChatTest, AnFTypedInChatPicksUpNothing) {
    World& w = StartWithChat();
    CharacterEntity* c = LocalCharacter(w);
    // The Ref is the probe: it tests true while the item exists and false once it has been picked
    // up.
    Ref<PickupEntity> rifle(
        SpawnItem<PickupEntity>(w, "pickup_rifle", kQuiet + Vector3(0, 0.5f, 0)));
    Step();
    // The character stands right under the item from here on, so distance cannot be the reason
    // that the first F takes nothing.
    Place(w, c, kQuiet);
    Step(3);
    ASSERT_TRUE(rifle);
    Tap(KeyCode::Return);
    input->PressKey(KeyCode::F);
    Type("f");
    input->ReleaseKey(KeyCode::F);
    Step(3);
    EXPECT_TRUE(rifle) << "the F went into the field";
    Tap(KeyCode::Escape);
    Tap(KeyCode::F);
    Step(3);
    EXPECT_FALSE(rifle) << "and outside it the key picks up";
}

TEST_F(UIChatTest, EmoticonButtonsAndTheNoticesOfRefusedMessages) {
    World& w = StartWithChat();
    ChatterEntity& mine = Mine(w);
    Tap(KeyCode::Return);
    Click("Panel/Emoticons/Heart");
    // The Heart button sends the emoticon with index 4.
    EXPECT_TRUE(mine.emoticons[4]->activeSelf());
    EXPECT_FALSE(Typing());
    // The clicked button keeps no selection, so Return goes to the chat, not to the button.
    Step(static_cast<int>((mine.emoticonVisibleDuration + 0.2f) / kFrame));
    EXPECT_FALSE(mine.emoticons[4]->activeSelf());
    Tap(KeyCode::Return);
    EXPECT_FALSE(mine.emoticons[4]->activeSelf());
    EXPECT_TRUE(Open());
    EXPECT_TRUE(Typing()) << "an empty field is not sent; it takes the keys again";
    Type(std::string(ChatterEntity::MAX_MESSAGE_LENGTH + 1, 'a'));
    Tap(KeyCode::Return);
    EXPECT_TRUE(Open()) << "refused: the text stays to be shortened";
    EXPECT_EQ(chat->enterChatField->text().size(), ChatterEntity::MAX_MESSAGE_LENGTH + 1);
    EXPECT_TRUE(chat->noticeRoot->activeInHierarchy());
    EXPECT_EQ(chat->noticeText->text, ChatterEntity::TOO_LONG_NOTICE);
    // One character fewer leaves exactly MAX_MESSAGE_LENGTH, so the bound itself is still allowed.
    Tap(KeyCode::Backspace);
    Tap(KeyCode::Return);
    EXPECT_FALSE(Open()) << "at the bound it goes";
    EXPECT_EQ(mine.chatBubbleText->text.size(), ChatterEntity::MAX_MESSAGE_LENGTH);

    // Too many in a few seconds: refused with its notice, which goes after a while.
    for (int i = 0; i < 3; ++i) {
        // "again 0" and "again 1" go out and "again 2" is refused, which leaves the field open and
        // the bubble at "again 1".
        Tap(KeyCode::Return);
        Type("again " + std::to_string(i));
        Tap(KeyCode::Return);
    }
    EXPECT_TRUE(Open());
    EXPECT_EQ(chat->noticeText->text, ChatterEntity::TOO_FAST_NOTICE);
    EXPECT_EQ(mine.chatBubbleText->text, "again 1");
    Step(static_cast<int>((chat->noticeVisibleDuration + 0.2f) / kFrame));
    EXPECT_FALSE(chat->noticeRoot->activeInHierarchy());
}

TEST_F(UIChatTest, OnAPhoneTheChatButtonOpensTheField) {
    World& w = StartWithChat();
    Step();
    EXPECT_FALSE(chat->openChatButton->gameObject().activeInHierarchy()) << "keyboard play";
    input->SetMobilePlatform(true);
    Step(2);
    ASSERT_TRUE(chat->openChatButton->gameObject().activeInHierarchy());
    Click("OpenChat");
    EXPECT_TRUE(Open());
    Type("gg");
    Click("Panel/Send");
    EXPECT_FALSE(Open());
    EXPECT_EQ(Mine(w).chatBubbleText->text, "gg");
}

TEST_F(UIChatTest, WithoutALocalChatterSendingDoesNothing) {
    World& w = Join("menu");
    Step(2);
    scope.emplace(w);
    GameObject* o = w.Instantiate("ui_chat");
    ASSERT_NE(o, nullptr);
    chat = o->GetComponent<UIChat>();
    chat->ShowEnterChatField();
    chat->enterChatField->SetText("hello?");
    // With no chatter to speak through, the text has to stay in the field, just as after a
    // refusal.
    chat->SendChatMessage();
    chat->SendEmoticon(0);
    EXPECT_TRUE(Open());
    EXPECT_EQ(chat->enterChatField->text(), "hello?");
}

}  // namespace
}  // namespace arena::testing
