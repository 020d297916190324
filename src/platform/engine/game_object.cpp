/*
 * Implements the parts of components and game objects that need the world: switching on and off,
 * attaching, and routines. Each object caches whether it is active in the hierarchy. SetActive
 * first brings that cache up to date for the whole subtree and only then has the world run hooks,
 * so hooks see the final state of their relatives.
 */
#include "platform/engine/game_object.h"

#include <cassert>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace arena {

// ---- Component ---------------------------------------------------------------------------------

Component::~Component() = default;

// gameObject_ is null until AttachComponent sets it, so this and world() cannot be used in a
// component's constructor.
Transform& Component::transform() const {
    return gameObject_->transform();
}
World& Component::world() const {
    return gameObject_->world();
}

bool Component::isActiveAndEnabled() const {
    return !destroyed_ && IsEnabled() && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return world().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    world().StopRoutine(handle);
    handle = {};
}

void Component::StopAllRoutines() {
    world().StopRoutinesOf(*this);
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    // Set before the world is called, so code run from there already sees the new state; setting
    // the same value again does nothing.
    enabled_ = value;
    World& w = world();
    if (value) {
        w.RunEnable(*this);
    } else {
        w.RunDisable(*this);
    }
}

// ---- GameObject --------------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name)
    : world_(&world), casts_(&world.casts_), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Debug::LogError("Layer out of range 0-31 for \"" + name_ + "\": " + std::to_string(layer));
        return;
    }
    if (layer == layer_) return;
    layer_ = layer;
    // Systems that mirror transforms (physics) also pick up the layer there.
    world_->NoteTransformChanged(*transform_);
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_->parent();
    const bool active = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    // A child's flag depends on its parent's flag and its own activeSelf_, so an unchanged flag
    // here means nothing below can change. For example, a child switched off itself stays false
    // when its parent is switched on, and the walk ends there.
    if (active == activeInHierarchy_) return;  // everything below already agrees
    activeInHierarchy_ = active;
    for (Transform* child : transform_->children())
        child->gameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    bool parentActive =
        !transform_->parent() || transform_->parent()->gameObject().activeInHierarchy();
    activeSelf_ = value;
    RefreshActiveInHierarchy();
    // Under an inactive parent the object stays inactive either way, so there are no hooks to run.
    if (parentActive) PropagateActive(value);
}

void GameObject::PropagateActive(bool becameActive) {
    if (destroyPending_) return;
    if (becameActive) {
        world_->RunAwake(*this);
    } else {
        // Indexed, with the size read each time, because a hook may add components and reallocate
        // the vector. Routines are stopped after the disable call, so one started during it ends
        // as well.
        for (size_t i = 0; i < components_.size(); ++i) {
            world_->RunDisable(*components_[i]);
            world_->StopRoutinesOf(*components_[i]);
        }
    }
    auto children = transform_->children();  // hooks may re-parent
    for (Transform* child : children)
        child->gameObject().PropagateActive(becameActive);
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component, bool runHooks) {
    Component& c = *component;
    c.gameObject_ = this;
    if (c.typeName_.empty()) c.typeName_ = world_->components().NameOf(c);
    components_.push_back(std::move(component));
    world_->Register(c);
    // By now the component has its owner, is in the list and is registered, so its Awake can use
    // GetComponent and world(). With runHooks false, waking it is left to the caller.
    if (runHooks && activeInHierarchy())
        world_->RunAwake(*this);  // only the new one is not awake yet
    return c;
}

}  // namespace arena
