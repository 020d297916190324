// Screens shown and hidden: the creation step, events, extensions, sibling order.
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "ui/ui_base.h"
#include "ui/ui_message_dialog.h"

namespace arena::test {
namespace {

struct Counting {
    int shows = 0, hides = 0;
    void Watch(UIBase& screen) {
        screen.onShow.AddListener([this] { ++shows; });
        screen.onHide.AddListener([this] { ++hides; });
    }
};

// An extension that records the calls instead of switching the root.
struct Animator : Component, IUIExtension {
    int shows = 0, hides = 0;
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
};

TEST(UIBase, HideOnAwakeHidesAtCreationUnlessShownFirst) {
    World world;
    World::Scope scope(world);
    // Created active: the creation step hides it (and says so); shown in the same frame it stays.
    GameObject& a = world.CreateGameObject("A");
    a.SetActive(false);
    auto& screenA = a.AddComponent<UIBase>();
    screenA.hideOnAwake = true;
    Counting countA;
    countA.Watch(screenA);
    a.SetActive(true);  // wakes: hidden at once
    EXPECT_FALSE(screenA.IsVisible());
    EXPECT_EQ(countA.hides, 1);
    screenA.Show();
    world.Step(1.0f / 60);
    EXPECT_TRUE(screenA.IsVisible());
    EXPECT_EQ(countA.shows, 1);

    // Shown by code before its creation step ran: the step then does nothing.
    GameObject& b = world.CreateGameObject("B");
    b.SetActive(false);
    auto& screenB = b.AddComponent<UIBase>();
    screenB.hideOnAwake = true;
    Counting countB;
    countB.Watch(screenB);
    screenB.Show();
    world.Step(1.0f / 60);
    EXPECT_TRUE(screenB.IsVisible());
    EXPECT_EQ(countB.hides, 0);
    EXPECT_EQ(countB.shows, 1);
}

TEST(UIBase, AnExtensionTakesOverShowingAndHiding) {
    World world;
    World::Scope scope(world);
    GameObject& o = world.CreateGameObject("Screen");
    auto& screen = o.AddComponent<UIBase>();
    auto& animator = o.AddComponent<Animator>();
    Counting count;
    count.Watch(screen);
    screen.Hide();
    EXPECT_TRUE(o.activeSelf());  // the extension decides; the root stays as it was
    EXPECT_EQ(animator.hides, 1);
    EXPECT_EQ(count.hides, 1);
    screen.Show();
    EXPECT_EQ(animator.shows, 1);
    EXPECT_EQ(count.shows, 1);
    EXPECT_EQ(screen.UIExtension(), &animator);
    // Looked for once: an extension added later is not found.
    GameObject& p = world.CreateGameObject("Plain");
    auto& plain = p.AddComponent<UIBase>();
    plain.Hide();
    p.AddComponent<Animator>();
    EXPECT_EQ(plain.UIExtension(), nullptr);
    EXPECT_FALSE(p.activeSelf());
}

TEST(UIBase, RootAndSiblingOrderAndTheMessageDialog) {
    World world;
    World::Scope scope(world);
    GameObject& parent = world.CreateGameObject("Screens");
    GameObject& first = world.CreateGameObject("First", &parent.transform());
    world.CreateGameObject("Second", &parent.transform());
    GameObject& holder = world.CreateGameObject("Holder");
    auto& dialog = holder.AddComponent<UIMessageDialog>();
    dialog.root = Ref<GameObject>(first);
    dialog.moveToLastSiblingOnShow = true;
    GameObject& label = world.CreateGameObject("Label", &first.transform());
    dialog.textMessage = Ref<Text>(label.AddComponent<Text>());
    dialog.Hide();
    EXPECT_FALSE(first.activeSelf());
    EXPECT_TRUE(holder.activeSelf());
    dialog.Show("Cannot connect");
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(first.transform().GetSiblingIndex(), 1);
    EXPECT_EQ(dialog.textMessage->text, "Cannot connect");
}

}  // namespace
}  // namespace arena::test
