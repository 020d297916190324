#include "ui/ui_types.h"

#include "ui/ui_character_overhead.h"
#include "ui/ui_gameplay.h"
#include "ui/ui_scores.h"
#include "ui/ui_weapon_entry.h"

namespace arena {

void RegisterUITypes(ComponentRegistry& registry) {
    RegisterWeaponEntryTypes(registry);
    RegisterGameplayScreenTypes(registry);
    RegisterScoreViewTypes(registry);
    RegisterOverheadTypes(registry);
}

}  // namespace arena
