// One participant's world: its objects, time, random generator, scenes, assets, platform
// systems (physics, network, input...) and every value gameplay code keeps "process-wide".
// Static accessors (Time, Random, singletons) read the current world, which Step sets while
// it runs a frame; several worlds can therefore live and be stepped in turn in one process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"

namespace arena {

// A platform module's per-world part (physics, network client, input devices, rendering).
// The world calls these at their places in the frame:
//   1 BeginFrame (input devices)   2 ReceiveNetwork   3 FixedStep after each FixedUpdate round
//   7 Render   10 SendNetwork; and SceneUnloading before a scene's objects are destroyed.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void BeginFrame(World&) {}
    virtual void ReceiveNetwork(World&) {}
    virtual void FixedStep(World&, float /*dt*/) {}
    virtual void Render(World&) {}
    virtual void SendNetwork(World&) {}
    virtual void SceneUnloading(World&) {}
};

struct WorldOptions {
    std::string name = "world";
    std::filesystem::path contentDir;  // empty: no assets, templates or scenes
    uint64_t seed = 5489u;
};

// Progress of a scene load started with LoadSceneAsync.
struct SceneLoadOperation {
    std::string sceneName;
    float progress = 0;  // 0 when asked, 0.9 while activating, 1 when done
    bool isDone = false;
    bool failed = false;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame is running (or the one a Scope made current). Asserts there is one.
    static World& Current();
    static World* CurrentOrNull();
    // Makes a world current for a block: tests use it to call gameplay code between frames.
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* previous_;
    };

    const std::string& name() const { return options_.name; }

    // Runs one frame that took realDeltaSeconds of real time (see WorldSystem for the order).
    void Step(float realDeltaSeconds);
    // Steps frames of the given length until the condition holds or maxFrames ran; returns the
    // condition's last value.
    bool StepUntil(const std::function<bool()>& condition, float frameSeconds, int maxFrames);

    TimeState& time() { return time_; }
    // Advances whenever any transform of this world changes (it numbers Transform::version()).
    unsigned transformChangeCount() const { return transformCounter_; }
    // Once turned on (by a system that mirrors transforms, such as physics), the world lists each
    // transform that moved, or whose object changed layer, until the system takes the list. A
    // listed transform's descendants moved with it; destroyed ones read null.
    void TrackTransformChanges(bool on);
    void TakeChangedTransforms(std::vector<Transform*>& out);
    void NoteTransformChanged(Transform& transform);
    RandomGenerator& random() { return random_; }
    // Advances whenever an object changes parent.
    uint64_t parentChanges() const { return parentChanges_; }

    // ---- objects ----
    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    // Instantiates a template by name; null (and an error logged) when it fails to load. The
    // first instance is built from the template's JSON; later ones are copies of a built one,
    // unless the template refers to its own objects or holds a component that cannot be copied.
    GameObject* Instantiate(std::string_view templateName, Vector3 position = Vector3(0),
                            Quaternion rotation = Quaternion(1, 0, 0, 0),
                            Transform* parent = nullptr);
    // The same, with a step that runs on the built objects before any of them wakes (the
    // network layer gives the object its identity there).
    GameObject* Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                            Transform* parent, const std::function<void(GameObject&)>& beforeAwake);
    // Destroys at the end of this frame. Children go with their parent.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Keeps a root object (and its children) alive across scene loads.
    void DontDestroyOnLoad(GameObject& object);
    bool IsPersistent(const GameObject& object) const;

    GameObject* Find(std::string_view name) const;  // active objects only, first by creation
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // The first component that casts to T on each active object, those whose destroy is
    // pending (they go at the end of the frame) included, in creation order: what a walk over
    // AllObjects() with GetComponent<T> finds, at the cost of what is found.
    template <class T>
    std::vector<T*> FirstComponentOfTypePerObject() const;
    size_t objectCount() const;
    // The enabled components that cast to T, in the order of their last OnEnable (see
    // Component::enableOrder), kept up to date as components are enabled and disabled; version,
    // when given, receives a count that advances at each change of the list.
    template <class T>
    const std::vector<Component*>& EnabledInOrder(uint64_t* version = nullptr);
    // Advances whenever a component that casts to T comes or goes.
    template <class T>
    uint64_t ComponentsOfTypeVersion() const;
    // Type look-ups of this world's objects and systems go through here.
    CastCache& casts() { return casts_; }
    // Every live object, in creation order.
    std::vector<GameObject*> AllObjects() const;

    // ---- scenes ----
    // Loads a scene at the end of this frame: non-persistent objects go, the scene's objects come
    // (Awake and OnEnable at once, Start on the next frame), then the sceneLoaded callbacks run.
    // Refused (false, error logged) for an unsafe or unknown name.
    bool LoadScene(std::string_view sceneName);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view sceneName);
    // Loads at once, outside the frame (start-up and tests). False when it failed.
    bool LoadSceneNow(std::string_view sceneName);
    const std::string& activeSceneName() const { return activeScene_; }
    bool IsLoadingScene() const { return pendingLoad_ != nullptr; }
    // Called after each scene load with the scene's name; returns an id for RemoveSceneLoaded.
    int AddSceneLoaded(std::function<void(const std::string&)> callback);
    void RemoveSceneLoaded(int id);

    // ---- content ----
    AssetDatabase& assets() { return *assets_; }
    ComponentRegistry& components() { return components_; }

    // ---- platform systems ----
    template <class T, class... Args>
    T& AddSystem(Args&&... args);
    template <class T>
    T* GetSystem() const;

    // Per-world storage for a "process-wide" value of type T, created on first use.
    template <class T>
    T& Global();

    // ---- routines (used by Component) ----
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    size_t routineCount() const;

private:
    friend class GameObject;
    friend class Component;
    friend class Behaviour;
    friend class SceneLoader;
    friend void detail::SetCurrentWait(RoutineWait, std::coroutine_handle<>);
    struct RoutineEntry;
    struct PendingLoad;
    struct Prototype;
    struct PrototypePart;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    void Register(Component& component);
    // The components FindObject(s)OfType<T> has looked for, per T: every component of a live
    // object that casts to T, in the order a walk over the objects meets them. A list is
    // dropped (and rebuilt when next asked) whenever a component that casts to its T comes or
    // goes, so asking each frame costs what is found, not what exists.
    struct TypeIndex {
        const std::type_info* type = nullptr;
        bool (*matches)(CastCache&, Component*) = nullptr;
        bool valid = false;
        bool counted = false;  // its comings and goings are counted in version
        uint64_t version = 0;
        std::vector<Component*> components;
    };
    template <class T>
    TypeIndex& TypeIndexOf() const;
    template <class T>
    const std::vector<Component*>& ComponentsOfType() const;
    struct EnableList {
        const std::type_info* type = nullptr;
        bool (*matches)(CastCache&, Component*) = nullptr;
        std::vector<Component*> components;
        uint64_t version = 0;
    };
    EnableList& MakeEnableList(const std::type_info& type, bool (*matches)(CastCache&, Component*));
    void ComponentCameOrWent(Component& component);
    void ActivateNew(const std::vector<GameObject*>& roots);
    void RunAwake(GameObject& object);  // Awake then OnEnable for each component not yet awake
    void RunStarts();
    template <class Hook>
    void Dispatch(FrameHook pass, Hook hook);
    void Unregister(Component& component);
    void CompactObjects();
    GameObject* BuildTemplateInstance(std::string_view templateName, Transform* parent);
    // The first instance of a template, as built, kept as a copy outside the scene.
    std::unique_ptr<Prototype> MakePrototype(size_t firstObject,
                                             const std::vector<Component*>& attached,
                                             bool resolvedReferences);
    GameObject* CopyPrototype(const Prototype& prototype, Transform* parent);
    GameObject* CopyObjects(const std::vector<GameObject*>& objects,
                            const std::vector<int>& parents,
                            const std::vector<PrototypePart>& parts, Transform* parent,
                            std::vector<PrototypePart>* copied);
    void RunEnable(Component& c);
    void RunDisable(Component& c);
    void FlushDestroys();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void UnloadSceneObjects();
    bool PerformSceneLoad(const std::string& name);
    void ResumeRoutines(bool endOfFrame);
    void ResumeEntry(size_t index);
    void CompactRoutines();
    void CompactDispatch();
    bool CheckSceneName(std::string_view name) const;

    WorldOptions options_;
    TimeState time_;
    RandomGenerator random_;
    double fixedAccumulator_ = 0;
    std::unique_ptr<AssetDatabase> assets_;
    ComponentRegistry components_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order (null = destroyed)
    // Per frame hook, the live components whose type has that hook of its own, in creation
    // order (null = removed).
    std::vector<Component*> dispatch_[kFrameHookCount];
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<GameObject>> objectsToDestroy_;
    std::vector<Ref<Component>> componentsToDestroy_;
    bool dispatchDirty_ = false;
    size_t objectHoles_ = 0;  // destroyed objects' places in objects_, squeezed out in bulk
    bool inEndOfFramePass_ = false;
    unsigned transformCounter_ = 0;
    uint64_t parentChanges_ = 0;
    uint64_t enableCounter_ = 0;
    std::vector<EnableList> enableLists_;  // at most 32
    bool trackTransformChanges_ = false;
    std::vector<Transform*> changedTransforms_;  // each at its changeSlot_
    mutable CastCache casts_;
    mutable std::vector<TypeIndex> typeIndexes_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    RoutineEntry* runningRoutine_ = nullptr;
    uint64_t nextRoutineId_ = 1;

    std::string activeScene_;
    std::unique_ptr<PendingLoad> pendingLoad_;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> sceneLoaded_;
    int nextCallbackId_ = 1;

    // By template name; a template that failed to load has none.
    std::unordered_map<std::string, std::unique_ptr<Prototype>, NameHash, std::equal_to<>>
        prototypes_;
    std::vector<Component*>* attachLog_ = nullptr;  // while a prototype's template is built

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    mutable std::vector<std::pair<const std::type_info*, void*>> systemLookups_;  // GetSystem's
    std::unordered_map<std::type_index, std::shared_ptr<void>> globals_;
    std::unordered_map<const std::type_info*, void*> globalLookups_;  // into globals_
    friend class Transform;
};

// ---- templates -------------------------------------------------------------------------------

template <class T>
World::TypeIndex& World::TypeIndexOf() const {
    const std::type_info* type = &typeid(T);
    for (TypeIndex& i : typeIndexes_) {
        if (i.type == type) return i;
    }
    TypeIndex& index = typeIndexes_.emplace_back();
    index.type = type;
    index.matches = [](CastCache& casts, Component* c) { return casts.Cast<T>(c) != nullptr; };
    return index;
}

template <class T>
uint64_t World::ComponentsOfTypeVersion() const {
    TypeIndex& index = TypeIndexOf<T>();
    index.counted = true;
    return index.version;
}

template <class T>
const std::vector<Component*>& World::ComponentsOfType() const {
    TypeIndex* index = &TypeIndexOf<T>();
    if (!index->valid) {
        index->components.clear();
        for (auto& o : objects_) {
            if (!o) continue;
            for (auto& c : o->components_) {
                if (casts_.Cast<T>(c.get())) index->components.push_back(c.get());
            }
        }
        index->valid = true;
    }
    return index->components;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (Component* c : ComponentsOfType<T>()) {
        const GameObject& o = *c->gameObject_;
        if (c->destroyed_ || o.destroyPending_ || (!includeInactive && !o.activeInHierarchy()))
            continue;
        return casts_.Cast<T>(c);
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : ComponentsOfType<T>()) {
        const GameObject& o = *c->gameObject_;
        if (c->destroyed_ || o.destroyPending_ || (!includeInactive && !o.activeInHierarchy()))
            continue;
        out.push_back(casts_.Cast<T>(c));
    }
    return out;
}

template <class T>
std::vector<T*> World::FirstComponentOfTypePerObject() const {
    std::vector<T*> out;
    const GameObject* previous = nullptr;
    for (Component* c : ComponentsOfType<T>()) {
        if (c->destroyed_) continue;
        const GameObject* o = c->gameObject_;
        // The list holds an object's components together, in its order.
        if (o == previous) continue;
        previous = o;
        if (o->activeInHierarchy()) out.push_back(casts_.Cast<T>(c));
    }
    return out;
}

template <class T>
const std::vector<Component*>& World::EnabledInOrder(uint64_t* version) {
    EnableList* list = nullptr;
    for (EnableList& l : enableLists_) {
        if (l.type == &typeid(T)) list = &l;
    }
    if (!list) {
        list = &MakeEnableList(
            typeid(T), [](CastCache& casts, Component* c) { return casts.Cast<T>(c) != nullptr; });
    }
    if (version) *version = list->version;
    return list->components;
}

template <class T, class... Args>
T& World::AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    systems_.push_back(std::move(system));
    systemLookups_.clear();
    return ref;
}

template <class T>
T* World::GetSystem() const {
    // Gameplay asks for the same few systems millions of times; the answer changes only when a
    // system is added.
    const std::type_info* type = &typeid(T);
    for (const auto& [asked, found] : systemLookups_) {
        if (asked == type) return static_cast<T*>(found);
    }
    T* found = nullptr;
    for (auto& s : systems_) {
        if ((found = dynamic_cast<T*>(s.get()))) break;
    }
    systemLookups_.emplace_back(type, static_cast<void*>(found));
    return found;
}

template <class T>
T& World::Global() {
    // By the address of the type's description first: a type_index hashes the type's name.
    void*& known = globalLookups_[&typeid(T)];
    if (!known) {
        auto& slot = globals_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        known = slot.get();
    }
    return *static_cast<T*>(known);
}

}  // namespace arena
