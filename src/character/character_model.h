// The visible body of a character: the component on the root of a body model template. It owns
// the attachment points of the body (hands, shield, head, equipment containers) and the model
// copies attached to them, and tells where projectiles leave each hand. The in-match character
// and the menu's preview both use it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"

namespace arena {

class CharacterAnimator;

class CharacterModel : public Component {
public:
    // ---- configured ----
    Ref<Transform> rightHandContainer;
    Ref<Transform> leftHandContainer;
    Ref<Transform> shieldContainer;
    Ref<Transform> headContainer;
    // A piece of equipment's containerIndex indexes this list.
    std::vector<Ref<Transform>> customContainers;

    // ---- run time: the attached copies, owned by the model ----
    Ref<GameObject> headModel;
    std::vector<Ref<GameObject>> weaponModels;
    std::map<int, Ref<GameObject>> customModels;
    Ref<Transform> rightDamageLaunchTransform;
    Ref<Transform> leftDamageLaunchTransform;

    // The animator on the model's own object, looked up while none is cached; null when it has
    // none.
    CharacterAnimator* TempAnimator();
    // Index -> container, rebuilt whenever its size differs from customContainers.
    const std::map<int, Ref<Transform>>& CustomModelContainers();

    // Each template may be empty (no copy). Copies replaced here are destroyed.
    void SetHeadModel(const TemplateName& model);
    void SetWeaponModel(const TemplateName& rightHandModel, const TemplateName& leftHandModel,
                        const TemplateName& shieldModel);
    void ClearCustomModels();
    // Does nothing for a position with no container. An empty template leaves an empty entry.
    void SetCustomModel(int position, const TemplateName& model);
    // The launch point of the left or right hand's weapon model; false (and null) when none.
    bool TryGetDamageLaunchTransform(bool isLeftHand, Transform*& launchTransform) const;

private:
    // A copy of the template as a child of parent, at its origin, unrotated, unscaled, active.
    // A container that is not configured (or gone) gives way to the model's own transform, so
    // the copy still belongs to the model.
    GameObject* AddModel(const TemplateName& model, Transform* parent,
                         std::vector<Ref<GameObject>>* list);
    void ClearModels(std::vector<Ref<GameObject>>& list);
    void DestroyCopy(const Ref<GameObject>& copy);

    Ref<CharacterAnimator> tempAnimator_;
    std::map<int, Ref<Transform>> customModelContainers_;
};

// Registers CharacterModel, CharacterAnimator, MeshRenderer and WeaponDamageLaunchTransform.
void RegisterCharacterModelTypes(ComponentRegistry& registry);

}  // namespace arena
