// What floats above every character: its name, level and health bar on a world-space canvas,
// in its team's colour in team matches, with a marker on the local player's own character.
// UICharacterOverheads, on the gameplay screen, gives each character in the scene its own.
#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace arena {

class CharacterEntity;
class Image;
class Text;

class UICharacterOverhead : public Behaviour {
public:
    Ref<Text> textName;
    Ref<Text> textLevel;
    Ref<Image> fillHp;
    Ref<Image> teamColorImage;
    Ref<GameObject> localMarker;
    Ref<GameObject> content;  // hidden while the character is dead or hidden
    Ref<CharacterEntity> character;

    void Update() override;
};

class UICharacterOverheads : public Behaviour {
public:
    TemplateName overheadPrefab;
    float heightAbove = 2.6f;

    void Update() override;

private:
    // The characters given a plate, and the same as addresses for a quick look-up (one that
    // is gone leaves both together).
    std::vector<std::pair<const CharacterEntity*, Ref<CharacterEntity>>> tracked_;
    std::unordered_set<const CharacterEntity*> trackedSet_;
};

void RegisterOverheadTypes(ComponentRegistry& registry);

}  // namespace arena
