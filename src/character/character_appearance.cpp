// The visible side of CharacterEntity: attaching the selected head, weapon and equipment models to
// the body model, and the hidden state that switches the character's renderers off.
#include "character/character_entity.h"
#include "character/character_model.h"
#include "character/mesh_renderer.h"

namespace arena {

void CharacterEntity::AttachModels() {
    CharacterModel* model = GetCharacterModel();
    if (!model) return;
    if (headData) model->SetHeadModel(headData->modelObject);
    if (WeaponData* weapon = GetWeaponData())
        model->SetWeaponModel(weapon->rightHandObject, weapon->leftHandObject,
                              weapon->shieldObject);
    model->ClearCustomModels();
    for (const auto& [containerIndex, piece] : customEquipmentDict) {
        if (piece) model->SetCustomModel(containerIndex, piece->modelObject);
    }
}

void CharacterEntity::ApplyHiddingState() {
    UpdateCharacterModelHiddingState();
}

void CharacterEntity::SetIsHidding(bool value) {
    if (value == isHidding) return;
    isHidding = value;
    // The whole character, model, overhead bars and name included.
    for (Renderer* renderer : gameObject().GetComponentsInChildren<Renderer>(true))
        renderer->SetEnabled(!value);
}

void CharacterEntity::UpdateCharacterModelHiddingState() {
    if (!characterModel) return;
    for (Renderer* renderer : characterModel->GetComponentsInChildren<Renderer>(true))
        renderer->SetEnabled(!isHidding);
}

}  // namespace arena
