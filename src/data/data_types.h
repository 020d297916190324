// Registration of the data layer's components and asset types with the engine.
#pragma once

namespace arena {

class ComponentRegistry;

// Components: GameInstance. Assets: CharacterData, HeadData, WeaponData, CustomEquipmentData,
// CharacterAttributes, InGameProductData, InGameCurrencySetting.
void RegisterDataTypes(ComponentRegistry& registry);

}  // namespace arena
