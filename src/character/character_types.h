// Registration of the character components for content loading.
#pragma once

#include "platform/engine/assets.h"

namespace arena {

class CharacterEntity;
// The configured fields every character template may set (bots' too).
void ReadFields(FieldReader& r, CharacterEntity& character);
void RegisterCharacterTypes(ComponentRegistry& registry);

}  // namespace arena
