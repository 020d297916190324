/*
 * Attaches copies of model templates to the containers of a character's body and swaps them when
 * the equipment changes. The setters for head, weapons and custom parts destroy the copy they
 * replace, then go through AddModel, which creates the new one under its container. SetWeaponModel
 * also records which hands have a launch point, and TryGetDamageLaunchTransform later reads that
 * record. The registration function at the end tells the component registry how to read the
 * configured fields and which values to reject.
 */
#include "character/character_model.h"

#include "character/character_animator.h"
#include "character/mesh_renderer.h"
#include "character/weapon_damage_launch_transform.h"
#include "platform/engine/world.h"

namespace arena {

// A failed lookup is not remembered, so an animator that appears later is found on the next call.
CharacterAnimator* CharacterModel::TempAnimator() {
    if (!tempAnimator_) tempAnimator_ = GetComponent<CharacterAnimator>();
    return tempAnimator_.get();
}

const std::map<int, Ref<Transform>>& CharacterModel::CustomModelContainers() {
    if (customModelContainers_.size() != customContainers.size()) {
        customModelContainers_.clear();
        for (size_t i = 0; i < customContainers.size(); ++i)
            customModelContainers_[static_cast<int>(i)] = customContainers[i];
    }
    return customModelContainers_;
}

GameObject* CharacterModel::AddModel(const TemplateName& model, Transform* parent,
                                     std::vector<Ref<GameObject>>* list) {
    if (model.empty()) return nullptr;
    if (!parent) parent = &transform();
    GameObject* copy =
        world().Instantiate(model.name, parent->position(), parent->rotation(), parent);
    if (!copy) return nullptr;
    // Instantiate received the parent's world position and rotation. Resetting the local values
    // puts the copy exactly on its container whatever offset the template's root carries, and a
    // local scale of 1 leaves only the parent's scale in effect.
    copy->transform().SetLocalPosition(Vector3(0));
    copy->transform().SetLocalRotation(Math::Identity());
    copy->transform().SetLocalScale(Vector3(1));
    copy->SetActive(true);
    // Reached only with a real copy, so empty templates and failed instantiations add no entry to
    // the list.
    if (list) list->push_back(copy);
    return copy;
}

void CharacterModel::DestroyCopy(const Ref<GameObject>& copy) {
    // Empty references are normal here: a head never set, or a custom position given an empty
    // template.
    if (copy) world().Destroy(copy.get());
}

void CharacterModel::ClearModels(std::vector<Ref<GameObject>>& list) {
    for (auto& copy : list)
        DestroyCopy(copy);
    list.clear();
}

void CharacterModel::SetHeadModel(const TemplateName& model) {
    // With an empty template AddModel returns null, so this call also serves to remove the head.
    DestroyCopy(headModel);
    headModel = AddModel(model, headContainer.get(), nullptr);
}

void CharacterModel::SetWeaponModel(const TemplateName& rightHandModel,
                                    const TemplateName& leftHandModel,
                                    const TemplateName& shieldModel) {
    ClearModels(weaponModels);
    GameObject* right = AddModel(rightHandModel, rightHandContainer.get(), &weaponModels);
    GameObject* left = AddModel(leftHandModel, leftHandContainer.get(), &weaponModels);
    AddModel(shieldModel, shieldContainer.get(), &weaponModels);
    // Both launch points belonged to the copies just destroyed. Clearing them first means a hand
    // whose new weapon has no marker, or that has no weapon, reports none instead of keeping the
    // old one.
    rightDamageLaunchTransform.reset();
    leftDamageLaunchTransform.reset();
    // Only the copy's root counts: a marker deeper down does not make a launch point.
    if (right && right->GetComponent<WeaponDamageLaunchTransform>())
        rightDamageLaunchTransform = &right->transform();
    if (left && left->GetComponent<WeaponDamageLaunchTransform>())
        leftDamageLaunchTransform = &left->transform();
}

void CharacterModel::ClearCustomModels() {
    for (auto& [position, copy] : customModels)
        DestroyCopy(copy);
    customModels.clear();
}

void CharacterModel::SetCustomModel(int position, const TemplateName& model) {
    const auto& containers = CustomModelContainers();
    auto container = containers.find(position);
    // Leaving before anything is destroyed keeps the current models intact. With two containers,
    // positions 0 and 1 pass, while 2 or -1 stops here.
    if (container == containers.end()) return;
    if (auto it = customModels.find(position); it != customModels.end()) {
        DestroyCopy(it->second);
        customModels.erase(it);
    }
    customModels[position] = AddModel(model, container->second.get(), nullptr);
}

bool CharacterModel::TryGetDamageLaunchTransform(bool isLeftHand,
                                                 Transform*& launchTransform) const {
    launchTransform =
        isLeftHand ? leftDamageLaunchTransform.get() : rightDamageLaunchTransform.get();
    return launchTransform != nullptr;
}

void RegisterCharacterModelTypes(ComponentRegistry& registry) {
    registry.Register<CharacterModel>("CharacterModel", [](FieldReader& r, CharacterModel& m) {
        r("rightHandContainer", m.rightHandContainer)("leftHandContainer", m.leftHandContainer)(
            "shieldContainer", m.shieldContainer)("headContainer", m.headContainer)(
            "customContainers", m.customContainers);
    });
    registry.Register<CharacterAnimator>("CharacterAnimator");
    registry.Register<MeshRenderer>("MeshRenderer", [](FieldReader& r, MeshRenderer& m) {
        r("mesh", m.mesh)("color", m.color)("size", m.size)("glow", m.glow);
        // One bad axis is enough: a size of (1, 0, 1) is rejected.
        if (m.size.x <= 0 || m.size.y <= 0 || m.size.z <= 0)
            r.Fail("size", "every axis must be above 0");
        static const char* const kMeshes[] = {"Box", "Sphere", "Capsule", "Cylinder", "Plane"};
        // The name must match an entry exactly, including case, so "box" fails where "Box" passes.
        bool known = false;
        for (const char* name : kMeshes)
            known = known || m.mesh == name;
        if (!known) r.Fail("mesh", "is not one of Box, Sphere, Capsule, Cylinder, Plane");
    });
    registry.Register<TracerRenderer>("TracerRenderer", [](FieldReader& r, TracerRenderer& t) {
        r.Range("length", t.length, 0.0f, 100.0f).Range("width", t.width, 0.001f, 10.0f);
        r("color", t.color);
    });
    registry.Register<WeaponDamageLaunchTransform>(
        "WeaponDamageLaunchTransform", [](FieldReader& r, WeaponDamageLaunchTransform& w) {
            r("damageLaunchTransform", w.damageLaunchTransform);
        });
}

}  // namespace arena
