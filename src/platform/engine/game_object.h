// Scene objects and the components attached to them. The engine calls a component's hooks in
// this order: Awake (when created, or deferred until its object is first active), OnEnable,
// Start (before its first Update, after every object of the same load was created), then each
// frame FixedUpdate per physics step, contact hooks after each step, Update, LateUpdate; and
// OnDisable / OnDestroy when it goes. Inactive objects and disabled behaviours get no calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/cast_cache.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace arena {

class World;
class GameObject;
class Transform;
class Collider;    // platform/physics
struct Collision;  // platform/physics

class Component;
namespace detail {
template <class T>
void NoteOwnHooks(T& component);
}  // namespace detail

// The per-frame hooks the world calls on every component; a type that keeps Component's empty
// one is left out of that pass.
enum class FrameHook : uint8_t { FixedUpdate, Update, LateUpdate };
constexpr int kFrameHookCount = 3;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;
    // Name of the registered type, or "" for types never registered.
    const std::string& typeName() const { return typeName_; }

    // True for a behaviour that is enabled, on an object active in the hierarchy.
    bool isActiveAndEnabled() const;
    // Where this component's last OnEnable falls among the world's (larger is later); 0 while
    // it is not enabled (before OnEnable and after OnDisable).
    uint64_t enableOrder() const { return enabledCalled_ ? enableOrder_ : 0; }
    virtual bool IsEnabled() const { return true; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Routines belong to their component: they end when it is destroyed or its object is made
    // inactive. The routine runs at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Hooks (see the file comment for when each runs).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;
    GameObject* gameObject_ = nullptr;
    std::string typeName_;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    uint64_t enableOrder_ = 0;
    uint32_t enableLists_ = 0;  // bit per list of World::EnabledInOrder this is on
    bool started_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    // Hooks of this component's type that are its own (bit per FrameHook): all of them unless
    // it was made by a way that knows its type (AddComponent, the registry).
    uint8_t ownHooks_ = (1u << kFrameHookCount) - 1;
    size_t dispatchIndex_[kFrameHookCount] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};  // in each pass
    template <class T>
    friend void detail::NoteOwnHooks(T& component);
};

// A component that can be switched off without deactivating its object.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool IsEnabled() const override { return enabled_; }

private:
    friend class SceneLoader;
    bool enabled_ = true;
};

class GameObject : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date as objects are switched on and off and re-parented.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    // True when destroy has been asked for (it runs at the end of the frame).
    bool IsDestroying() const { return destroyPending_; }

    // Adds a component; Awake and OnEnable run at once when the object is active.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class SceneLoader;
    friend class Behaviour;
    GameObject(World& world, std::string name);
    Component& AttachComponent(std::unique_ptr<Component> component, bool runHooks);
    void PropagateActive(bool becameActive);
    // Recomputes activeInHierarchy here and below after activeSelf or the parent changed.
    void RefreshActiveInHierarchy();

    World* world_;
    CastCache* casts_;  // the world's
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool persistent_ = false;
    size_t objectIndex_ = 0;  // place in the world's object list
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates -------------------------------------------------------------------------------

namespace detail {
// Whether T has a hook of its own, from its declarations alone: when name lookup from T finds
// Component's member, no class on the way down overrides it. A hook lookup cannot reach from
// here (declared private, or overloaded) counts as its own.
template <class T>
constexpr bool KeepsComponentHook(FrameHook hook) {
    switch (hook) {
        case FrameHook::FixedUpdate:
            return requires {
                requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
            };
        case FrameHook::Update:
            return requires {
                requires std::is_same_v<decltype(&T::Update), void (Component::*)()>;
            };
        case FrameHook::LateUpdate:
            return requires {
                requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
            };
    }
    return false;
}

template <class T>
void NoteOwnHooks(T& component) {
    uint8_t own = 0;
    for (int h = 0; h < kFrameHookCount; ++h) {
        if (!KeepsComponentHook<T>(static_cast<FrameHook>(h))) own |= static_cast<uint8_t>(1u << h);
    }
    static_cast<Component&>(component).ownHooks_ = own;
}
}  // namespace detail

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    detail::NoteOwnHooks(ref);
    AttachComponent(std::move(component), true);
    return ref;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = casts_->Cast<T>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = casts_->Cast<T>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace arena

// Transform completes the object model; its header also defines the hierarchy look-ups.
#include "platform/engine/transform.h"
