/*
 * Looks up the economy state held by a world; the store lookup also copes with having no current
 * world.
 */
#include "data/monetization_state.h"

#include "platform/engine/world.h"

namespace arena {

MonetizationState& MonetizationState::Of(World& world) {
    return world.Global<MonetizationState>();
}

MonetizationState& MonetizationState::Current() {
    return Of(World::Current());
}

BaseMonetizationSave* MonetizationState::CurrentSave() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    auto& state = Of(*world);
    // Calling an empty std::function would throw, so an unset save reads as no store.
    return state.save ? state.save() : nullptr;
}

}  // namespace arena
