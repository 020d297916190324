// The body model's containers and attached copies, and a character's hidden state.
#include <gtest/gtest.h>

#include "../data/test_content.h"
#include "character/mesh_renderer.h"
#include "character/weapon_damage_launch_transform.h"
#include "movement_fixture.h"

namespace arena::testing {
namespace {

using nlohmann::json;

// A body with two equipment containers and a few small templates, in a world of their own.
class CharacterModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One renderer description serves all the small templates, so they differ only in name and
        // in where the launch marker sits.
        auto renderer = json{{"type", "MeshRenderer"}, {"mesh", "Box"}};
        content.Write("templates/body.json", {{"components",
                                               {{{"type", "CharacterModel"},
                                                 {"rightHandContainer", "Right"},
                                                 {"leftHandContainer", "Left"},
                                                 {"shieldContainer", "Shield"},
                                                 {"headContainer", "Head"},
                                                 {"customContainers", {"Back", "Cape"}}},
                                                {{"type", "CharacterAnimator"}}}},
                                              {"children",
                                               {{{"name", "Right"}, {"position", {0.5, 1, 0.3}}},
                                                {{"name", "Left"}, {"position", {-0.5, 1, 0.3}}},
                                                {{"name", "Shield"}},
                                                {{"name", "Head"}, {"position", {0, 2, 0}}},
                                                {{"name", "Back"}},
                                                {{"name", "Cape"}}}}});
        // The marker is on the root here and the renderer on a child; the next template has the
        // marker on the child instead.
        content.Write("templates/gun.json",
                      {{"components", {{{"type", "WeaponDamageLaunchTransform"}}}},
                       {"children", {{{"name", "Barrel"}, {"components", {renderer}}}}}});
        content.Write(
            "templates/gun_marked_inside.json",
            {{"children",
              {{{"name", "Barrel"},
                {"components", {renderer, {{"type", "WeaponDamageLaunchTransform"}}}}}}}});
        content.Write("templates/hat.json", {{"components", {renderer}}});
        content.Write("templates/plate.json", {{"components", {renderer}}});
        world = test::MakeWorld(content.root());
        // The templates name their components by type, so the types have to be registered before
        // the body is instantiated.
        RegisterCharacterModelTypes(world->components());
        // Ends with SetUp, which is why each test opens a scope of its own.
        World::Scope scope(*world);
        // Away from the origin and turned, so a copy left at the world's origin, or placed without
        // its container, fails the position check.
        body = world->Instantiate("body", Vector3(3, 0, 4), Math::Euler(0, 90, 0));
        ASSERT_NE(body, nullptr);
        model = body->GetComponent<CharacterModel>();
    }

    Transform* Child(const char* name) { return body->transform().Find(name); }
    // Copies still alive after the end of the frame.
    int Alive(Transform* container) {
        // Destroyed objects leave at the end of a frame, so a step has to pass before replaced
        // copies are gone.
        world->Step(0.02f);
        int n = 0;
        for (Transform* t : container->children())
            n += t->gameObject().IsDestroying() ? 0 : 1;
        return n;
    }

    // Declared before the world and so destroyed after it: the template files outlive the world
    // that reads them.
    test::TestContent content;
    std::unique_ptr<World> world;
    // The world owns the body and its model; both pointers are dead once a test destroys the body.
    GameObject* body = nullptr;
    CharacterModel* model = nullptr;
};

TEST_F(CharacterModelTest, AWeaponInTheRightHandOnlyFillsTheRightHand) {
    World::Scope scope(*world);
    // The arguments are right hand, left hand and shield; an empty one attaches nothing and takes
    // no place in weaponModels.
    model->SetWeaponModel({"gun"}, {}, {});
    ASSERT_EQ(model->weaponModels.size(), 1u);
    GameObject* gun = model->weaponModels[0].get();
    EXPECT_EQ(gun->transform().parent(), Child("Right"));
    EXPECT_EQ(gun->transform().localPosition(), Vector3(0));
    EXPECT_EQ(gun->transform().localScale(), Vector3(1));
    EXPECT_NEAR(Math::Distance(gun->transform().position(), Child("Right")->position()), 0, 1e-5f);
    Transform* launch = nullptr;
    EXPECT_TRUE(model->TryGetDamageLaunchTransform(false, launch));
    EXPECT_EQ(launch, &gun->transform());
    // The flag selects the left hand. A failed lookup also clears the result, which still pointed
    // at the gun from the call before.
    EXPECT_FALSE(model->TryGetDamageLaunchTransform(true, launch));
    EXPECT_EQ(launch, nullptr);
    EXPECT_EQ(Alive(Child("Left")), 0);
    EXPECT_EQ(Alive(Child("Shield")), 0);
}

TEST_F(CharacterModelTest, OnlyAMarkerOnTheCopysRootMakesALaunchPoint) {
    World::Scope scope(*world);
    // The right copy has its marker on a child and must not count, while the left one has it on
    // the root and does.
    model->SetWeaponModel({"gun_marked_inside"}, {"gun"}, {"plate"});
    Transform* launch = nullptr;
    EXPECT_FALSE(model->TryGetDamageLaunchTransform(false, launch));
    EXPECT_TRUE(model->TryGetDamageLaunchTransform(true, launch));
    EXPECT_EQ(model->weaponModels.size(), 3u);
    // A new weapon replaces all three copies.
    model->SetWeaponModel({"gun"}, {}, {});
    EXPECT_EQ(Alive(Child("Right")), 1);
    EXPECT_EQ(Alive(Child("Left")), 0);
    EXPECT_EQ(Alive(Child("Shield")), 0);
    EXPECT_FALSE(model->TryGetDamageLaunchTransform(true, launch));
}

TEST_F(CharacterModelTest, EquipmentGoesIntoExistingContainersOnePieceEach) {
    World::Scope scope(*world);
    EXPECT_EQ(model->CustomModelContainers().size(), 2u);
    // Two containers make 0 and 1 the valid indexes. Anything outside is ignored and leaves no
    // entry behind.
    model->SetCustomModel(2, {"hat"});  // beyond the containers
    EXPECT_TRUE(model->customModels.empty());
    model->SetCustomModel(-1, {"hat"});
    EXPECT_TRUE(model->customModels.empty());

    model->SetCustomModel(0, {"hat"});
    model->SetCustomModel(0, {"plate"});  // the second replaces the first
    ASSERT_EQ(model->customModels.size(), 1u);
    EXPECT_EQ(model->customModels[0]->name(), "plate");
    EXPECT_EQ(Alive(Child("Back")), 1);

    model->SetCustomModel(0, {});  // no template: the copy goes, an empty entry stays
    // The entry is counted before it is read, because indexing would itself create an empty one.
    ASSERT_EQ(model->customModels.count(0), 1u);
    EXPECT_FALSE(model->customModels[0]);
    EXPECT_EQ(Alive(Child("Back")), 0);

    model->SetCustomModel(1, {"hat"});
    // Removes the empty entry at 0 together with the worn copy at 1.
    model->ClearCustomModels();
    EXPECT_TRUE(model->customModels.empty());
    EXPECT_EQ(Alive(Child("Cape")), 0);
}

TEST_F(CharacterModelTest, TheHeadIsReplacedAndCopiesGoWithTheModel) {
    World::Scope scope(*world);
    model->SetHeadModel({"hat"});
    model->SetHeadModel({"plate"});
    EXPECT_EQ(model->headModel->name(), "plate");
    EXPECT_EQ(Alive(Child("Head")), 1);
    // A Ref turns false once its object is destroyed, which a plain pointer could not show.
    Ref<GameObject> head = model->headModel;
    model->SetWeaponModel({"gun"}, {"gun"}, {"plate"});
    // The list is copied because it belongs to the model, which goes away with the body.
    std::vector<Ref<GameObject>> copies = model->weaponModels;
    world->Destroy(body);
    world->Step(0.02f);
    EXPECT_FALSE(head);
    for (auto& copy : copies)
        EXPECT_FALSE(copy);
}

// ---- on a character ----------------------------------------------------------------------------

class CharacterLooksTest : public MovementFixture {
protected:
    // Renderers under the object that are on, and all of them.
    std::pair<int, int> Shown(World& w, GameObject& object) {
        // Returns the pair as (on, total), so a caller can tell "all off" from "no renderers at
        // all".
        return In(w, [&] {
            auto all = object.GetComponentsInChildren<Renderer>(true);
            int on = 0;
            for (Renderer* r : all)
                on += r->enabled() ? 1 : 0;
            return std::make_pair(on, static_cast<int>(all.size()));
        });
    }
};

TEST_F(CharacterLooksTest, TheSelectionIsAttachedToTheBodyModelAndOnePiecePerContainerIsWorn) {
    World& w = StartOffline();
    CharacterEntity* c = LocalCharacter(w);
    In(w, [&] {
        c->set_selectCharacter(ItemId("body_soldier"));
        c->set_selectHead(ItemId("head_cap"));
        // Both go into container 0: the first in the list is worn.
        c->set_selectCustomEquipments(
            MakeItemIdList({ItemId("backpack"), ItemId("jetpack"), ItemId("cape")}));
        c->set_selectWeapons(MakeItemIdList({ItemId("pistol"), ItemId("knife")}));
    });
    // The selections are only set above; the attached copies are looked at after a frame has
    // passed.
    Frames(1);
    CharacterModel* model = In(w, [&] { return c->GetCharacterModel(); });
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->gameObject().name(), "model_body_soldier");
    EXPECT_EQ(model->transform().parent(), c->characterModelTransform.get());
    ASSERT_TRUE(model->headModel);
    EXPECT_EQ(model->headModel->name(), "model_head_cap");
    EXPECT_EQ(model->headModel->transform().parent(), model->headContainer.get());
    // Three pieces were chosen but two are worn: the jetpack loses container 0 to the backpack,
    // and the cape has container 1 to itself.
    ASSERT_EQ(model->customModels.size(), 2u);
    EXPECT_EQ(model->customModels[0]->name(), "model_equipment_backpack");
    EXPECT_EQ(model->customModels[1]->name(), "model_equipment_cape");
    EXPECT_EQ(c->customEquipmentDict.size(), 2u);
    // The pistol: a gun in the right hand and a shield, launching from the gun.
    ASSERT_EQ(model->weaponModels.size(), 2u);
    // Positions in weaponModels are not tied to a hand. With no left-hand gun the shield comes
    // second, where the knife's left copy will be later.
    EXPECT_EQ(model->weaponModels[0]->transform().parent(), model->rightHandContainer.get());
    EXPECT_EQ(model->weaponModels[1]->transform().parent(), model->shieldContainer.get());
    Transform* launch = nullptr;
    EXPECT_TRUE(model->TryGetDamageLaunchTransform(false, launch));
    EXPECT_FALSE(model->TryGetDamageLaunchTransform(true, launch));

    // The knife: one in each hand, each a launch point.
    In(w, [&] { c->ServerChangeWeapon(3); });
    Frames(1);
    ASSERT_EQ(model->weaponModels.size(), 2u);
    EXPECT_EQ(model->weaponModels[1]->transform().parent(), model->leftHandContainer.get());
    EXPECT_TRUE(model->TryGetDamageLaunchTransform(true, launch));
    EXPECT_EQ(launch, &model->weaponModels[1]->transform());

    // A new body is built with everything attached again.
    In(w, [&] { c->set_selectCharacter(ItemId("body_heavy")); });
    Frames(1);
    CharacterModel* heavy = In(w, [&] { return c->GetCharacterModel(); });
    ASSERT_NE(heavy, nullptr);
    // The old pointer serves only as an address to compare with; nothing is read through it after
    // the body change.
    EXPECT_NE(heavy, model);
    EXPECT_EQ(heavy->gameObject().name(), "model_body_heavy");
    EXPECT_TRUE(heavy->headModel);
    EXPECT_EQ(heavy->customModels.size(), 2u);
    EXPECT_EQ(heavy->weaponModels.size(), 2u);
}

// Hiding acts on the change of state, not on each call, and the state is kept so that copies
// attached later take it over.
TEST_F(CharacterLooksTest, HidingSwitchesEveryRendererOffOnceAndNewCopiesFollow) {
    World& w = StartOffline();
    CharacterEntity* c = LocalCharacter(w);
    In(w, [&] { c->set_selectHead(ItemId("head_cap")); });
    Frames(1);
    auto [on, all] = Shown(w, c->gameObject());
    // Makes sure there is something to hide, so the count of 0 further down means something.
    ASSERT_GT(all, 5);
    EXPECT_EQ(on, all);

    In(w, [&] { c->SetIsHidding(true); });
    EXPECT_TRUE(c->IsHidding());
    EXPECT_EQ(Shown(w, c->gameObject()).first, 0);
    // Hiding again changes nothing: a renderer switched on meanwhile stays on.
    Renderer* one = In(w, [&] { return c->gameObject().GetComponentInChildren<Renderer>(true); });
    one->SetEnabled(true);
    In(w, [&] { c->SetIsHidding(true); });
    EXPECT_TRUE(one->enabled());
    // Puts the renderer back in line with the hidden state before the head is changed.
    one->SetEnabled(false);

    // A head chosen while hidden is attached hidden.
    In(w, [&] { c->set_selectHead(ItemId("head_crown")); });
    Frames(1);
    GameObject* head = In(w, [&] { return c->GetCharacterModel()->headModel.get(); });
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "model_head_crown");
    EXPECT_EQ(Shown(w, *head).first, 0);
    // Without this, a head with no renderers would pass the check above.
    EXPECT_GT(Shown(w, *head).second, 0);

    In(w, [&] { c->SetIsHidding(false); });
    // Both numbers are counted anew, since the head has changed; the one attached while hidden
    // must come on as well.
    std::tie(on, all) = Shown(w, c->gameObject());
    EXPECT_EQ(on, all);
}

}  // namespace
}  // namespace arena::testing
