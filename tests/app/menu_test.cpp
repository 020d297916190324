// The menu as a player meets it: its title and Play button, and a click on Play that starts the
// offline match.
#include <gtest/gtest.h>

#include "app/match_setup.h"
#include "platform/ui/ui_system.h"

namespace arena::testing {
namespace {

TEST(Menu, ClickingPlayStartsTheOfflineMatch) {
    app::ParticipantOptions options;
    auto world = app::MakeParticipant(options);
    ASSERT_NE(world, nullptr);
    world->Global<app::QuickPlay>().bots = 1;
    UISystem* ui = UISystem::Of(*world);
    ASSERT_NE(ui, nullptr);
    world->Step(1.0f / 60);
    GameObject* canvas = world->Find("MenuCanvas");
    ASSERT_NE(canvas, nullptr);
    Transform* play = canvas->transform().Find("Main/Buttons/Play");
    ASSERT_NE(play, nullptr);
    ui->Layout();
    Vector2 at = play->gameObject().GetComponent<RectTransform>()->rect().center() *
                 canvas->GetComponent<Canvas>()->scaleFactor();
    EXPECT_EQ(ui->Raycast(at), &play->gameObject());
    ui->PointerDown(MOUSE_POINTER_ID, at);
    ui->PointerUp(MOUSE_POINTER_ID, at);
    ui->PointerDown(MOUSE_POINTER_ID, at);  // a second click starts nothing more
    ui->PointerUp(MOUSE_POINTER_ID, at);
    EXPECT_TRUE(
        world->StepUntil([&] { return world->activeSceneName() != "menu"; }, 1.0f / 60, 600));
    EXPECT_EQ(world->activeSceneName(), "arena");
}

}  // namespace
}  // namespace arena::testing
