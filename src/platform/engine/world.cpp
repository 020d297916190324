/*
 * Owns the game objects and drives them through their life: built from templates or scenes without
 * hooks, woken by ActivateNew, stepped by Step, and freed by FlushDestroys. Destroy only marks and
 * queues, so pointers hold until the flush. Look-up and dispatch lists keep plain pointers into
 * the owned objects; removal leaves null holes that are closed at the end of Step, when no pass is
 * walking them. Coroutines are resumed at two points of the frame, and hooks run inside a Scope so
 * the static facades find their world.
 */
#include "platform/engine/world.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/log.h"
#include "platform/engine/scene_loader.h"
#include "platform/engine/transform.h"

namespace arena {

namespace {
// The world whose frame runs on this thread: an accessor, not game state.
thread_local World* g_currentWorld = nullptr;
}  // namespace

// One started coroutine. The entry owns top and destroys it in Finish, while resumePoint is the
// handle that last waited and need not be top. Entries live on the heap, so a pointer to one
// survives growth of the routine list.
struct World::RoutineEntry {
    uint64_t id = 0;
    Component* owner = nullptr;
    std::coroutine_handle<Routine::promise_type> top;
    std::coroutine_handle<> resumePoint;
    RoutineWait wait;
    // Frame in which the current wait was set; waits other than EndOfFrame need a later frame to
    // resume.
    long waitFrame = 0;
    bool waitSetInEndOfFrame = false;
    // True while the coroutine is executing. Its frame must not be destroyed then, so stopping it
    // just sets finished.
    bool running = false;
    bool finished = false;

    // Destroying the frame also destroys the coroutine's locals. A second call does nothing, as
    // top is already empty.
    void Finish() {
        if (top) top.destroy();
        top = {};
        finished = true;
    }
};

// A template's objects as its first instance was built, kept outside the scene: they are in no
// object list, frame pass or type look-up, and never wake. Instances are copies of them.
// A component of a prototype, and how it is copied.
struct World::PrototypePart {
    size_t object = 0;  // index in the prototype's objects
    // Not owned; it points into an object of the same prototype, or into the freshly built
    // instance while MakePrototype works.
    const Component* component = nullptr;
    const ComponentRegistry::ComponentType* type = nullptr;
};

struct World::Prototype {
    // False when copies would not be what the JSON builds: the template refers to its own
    // objects (a copy would refer to the prototype's), or a component cannot be copied.
    bool copyable = false;
    std::vector<std::unique_ptr<GameObject>> objects;  // in creation order, the root first
    // A parent has to come before its children, because CopyObjects looks it up among the objects
    // it has already made.
    std::vector<int> parents;                          // index in objects; -1 for the root
    std::vector<PrototypePart> parts;                  // in the order they were attached
};

struct World::PendingLoad {
    std::string sceneName;
    std::shared_ptr<SceneLoadOperation> operation;
    // 0 loads at the end of the next Step to reach that point, 1 lets one more Step pass first.
    int framesLeft = 0;
};

// ---- current world -----------------------------------------------------------------------------

World& World::Current() {
    if (!g_currentWorld) {
        std::fprintf(stderr,
                     "fatal: no current World (call from a frame or inside World::Scope)\n");
        std::abort();
    }
    return *g_currentWorld;
}

World* World::CurrentOrNull() {
    return g_currentWorld;
}

// Scopes nest: the former world comes back on exit, so one world can be stepped from within
// another's frame.
World::Scope::Scope(World& world) : previous_(g_currentWorld) {
    g_currentWorld = &world;
}
World::Scope::~Scope() {
    g_currentWorld = previous_;
}

// ---- construction ------------------------------------------------------------------------------

World::World(WorldOptions options) : options_(std::move(options)), random_(options_.seed) {
    assets_ = std::make_unique<AssetDatabase>(options_.contentDir, components_);
}

World::~World() {
    // OnDestroy hooks run below and may use the static facades.
    Scope scope(*this);
    for (auto& o : objects_) {
        // Roots are enough, since destroying one takes its children along.
        if (o && !o->transform().parent()) Destroy(o.get());
    }
    // Runs the hooks while systems and globals still exist; they are released further down.
    FlushDestroys();
    for (auto& e : routines_)
        e->Finish();
    routines_.clear();
    objects_.clear();
    prototypes_.clear();
    systemLookups_.clear();
    systems_.clear();
    globalLookups_.clear();
    globals_.clear();
}

// ---- changed transforms -------------------------------------------------------------------------

void World::TrackTransformChanges(bool on) {
    trackTransformChanges_ = on;
    if (!on) {
        std::vector<Transform*> dropped;
        // Draining resets each listed changeSlot_. A stale slot would keep its transform off the
        // list after tracking is switched on again.
        TakeChangedTransforms(dropped);
    }
}

void World::NoteTransformChanged(Transform& transform) {
    // A transform is listed once until the list is taken, however often it moves.
    if (!trackTransformChanges_ || transform.changeSlot_ != Transform::kNoSlot) return;
    transform.changeSlot_ = changedTransforms_.size();
    changedTransforms_.push_back(&transform);
}

void World::TakeChangedTransforms(std::vector<Transform*>& out) {
    out.clear();
    // Swapping hands the caller's old buffer back for reuse. The result can hold nulls where
    // transforms were destroyed since their change.
    out.swap(changedTransforms_);
    for (Transform* t : out) {
        // From here the transform can be listed again, but its destructor no longer clears the
        // entry in out, so the pointers are good only until objects are destroyed.
        if (t) t->changeSlot_ = Transform::kNoSlot;
    }
}

size_t World::objectCount() const {
    return static_cast<size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o != nullptr; }));
}

std::vector<GameObject*> World::AllObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_) {
        if (o) out.push_back(o.get());
    }
    return out;
}

// ---- objects -----------------------------------------------------------------------------------

GameObject& World::CreateGameObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& o = *object;
    // The object remembers its slot so DestroyNow can find it without a search; CompactObjects has
    // to renew it.
    o.objectIndex_ = objects_.size();
    objects_.push_back(std::move(object));
    auto transform = std::make_unique<Transform>();
    o.transform_ = transform.get();
    transform->gameObject_ = &o;
    transform->typeName_ = "Transform";
    // Marked as already awake and started, so RunAwake neither calls Awake on it nor queues a
    // Start.
    transform->awoken_ = true;
    transform->started_ = true;
    // A Transform does not pass through Register, so it is in no dispatch list and no attach log.
    ComponentCameOrWent(*transform);
    o.components_.push_back(std::move(transform));
    if (parent) o.transform_->SetParent(parent, false);
    return o;
}

// Called both when a component appears and when it goes, while it is still alive enough to be
// matched. An index that is neither valid nor counted is skipped before the costlier type test;
// the others are invalidated and get a new version.
void World::ComponentCameOrWent(Component& c) {
    for (TypeIndex& index : typeIndexes_) {
        if ((index.valid || index.counted) && index.matches(casts_, &c)) {
            index.valid = false;
            ++index.version;
        }
    }
}

void World::Register(Component& c) {
    // Set during the first build of a template, to record the attach order for its prototype.
    if (attachLog_) attachLog_->push_back(&c);
    ComponentCameOrWent(c);
    if (dynamic_cast<Transform*>(&c)) return;
    for (int h = 0; h < kFrameHookCount; ++h) {
        // Bit h says whether the component takes part in frame pass h; others cost the pass
        // nothing.
        if (!(c.ownHooks_ & (1u << h))) continue;
        c.dispatchIndex_[h] = dispatch_[h].size();
        dispatch_[h].push_back(&c);
    }
}

void World::Unregister(Component& c) {
    for (int h = 0; h < kFrameHookCount; ++h) {
        std::vector<Component*>& list = dispatch_[h];
        const size_t i = c.dispatchIndex_[h];
        // The range test covers the SIZE_MAX of hooks the component lacks, and the pointer test a
        // slot that is not its own.
        if (i < list.size() && list[i] == &c) {
            // Nulled rather than erased, as Dispatch may be walking this list by index right now.
            list[i] = nullptr;
            dispatchDirty_ = true;
        }
    }
}

void World::RunAwake(GameObject& object) {
    // Index loop: Awake may add components to the same object.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        // Tested again for each component because an earlier Awake may have destroyed it or
        // deactivated the object.
        if (c.destroyed_ || !object.activeInHierarchy()) continue;
        if (!c.awoken_) {
            // Set before the hook, so a nested activation cannot wake it twice.
            c.awoken_ = true;
            c.Awake();
            if (!c.started_) pendingStart_.emplace_back(&c);
        }
        // Awake and OnEnable of one component both run before the next component's Awake.
        RunEnable(c);
    }
}

// Does nothing unless the component is awake, enabled and on an active object. The enabledCalled_
// flag pairs each OnEnable with one later OnDisable, so repeated calls are harmless.
void World::RunEnable(Component& c) {
    if (!c.awoken_ || c.enabledCalled_ || c.destroyed_ || !c.IsEnabled()) return;
    if (!c.gameObject().activeInHierarchy()) return;
    c.enabledCalled_ = true;
    // A running number of enables, by which MakeEnableList sorts a list created later.
    c.enableOrder_ = ++enableCounter_;
    for (size_t i = 0; i < enableLists_.size(); ++i) {
        EnableList& list = enableLists_[i];
        if (!list.matches(casts_, &c)) continue;
        list.components.push_back(&c);
        ++list.version;
        // The mask records membership: a component in lists 0 and 2 has the value 5. RunDisable
        // relies on it to know where to remove.
        c.enableLists_ |= 1u << i;
    }
    // Called after the lists are updated, so the hook already finds its own component in them.
    c.OnEnable();
}

void World::RunDisable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    // Stops as soon as the mask is empty instead of visiting the remaining lists.
    for (size_t i = 0; c.enableLists_ && i < enableLists_.size(); ++i) {
        if (!(c.enableLists_ & (1u << i))) continue;
        EnableList& list = enableLists_[i];
        // The bit guarantees the component is present; erase on a failed find would be undefined.
        list.components.erase(std::find(list.components.begin(), list.components.end(), &c));
        ++list.version;
        c.enableLists_ &= ~(1u << i);
    }
    c.OnDisable();
}

World::EnableList& World::MakeEnableList(const std::type_info& type,
                                         bool (*matches)(CastCache&, Component*)) {
    // Membership is one bit per list in a 32-bit mask, which caps the number of lists.
    assert(enableLists_.size() < 32);
    const uint32_t bit = 1u << enableLists_.size();
    EnableList& list = enableLists_.emplace_back();
    list.type = &type;
    list.matches = matches;
    for (auto& o : objects_) {
        if (!o) continue;
        for (auto& c : o->components_) {
            // Components enabled before the list existed are collected here; later ones are added
            // by RunEnable.
            if (!c->enabledCalled_ || !matches(casts_, c.get())) continue;
            list.components.push_back(c.get());
            c->enableLists_ |= bit;
        }
    }
    // The walk above meets components in object order, while RunEnable appends in enable order.
    // Sorting makes both ways give the same sequence.
    std::sort(
        list.components.begin(), list.components.end(),
        [](const Component* a, const Component* b) { return a->enableOrder_ < b->enableOrder_; });
    return list;
}

void World::ActivateNew(const std::vector<GameObject*>& roots) {
    // Depth-first over the new trees: each active object's components wake and enable.
    std::vector<Ref<GameObject>> order;
    // Pushed in reverse so the first root is on top. Roots A with children B, C and then D come
    // out as A, B, C, D.
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        order.emplace_back(o);
        auto& children = o->transform().children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    // The order is fixed before any hook runs, so objects created by hooks are not visited here.
    // Refs and the active test are needed because an Awake can destroy or switch off objects
    // further along.
    for (auto& ref : order) {
        if (ref && !ref->destroyPending_ && ref->activeInHierarchy()) RunAwake(*ref);
    }
}

GameObject* World::Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                               Transform* parent) {
    return Instantiate(templateName, position, rotation, parent, {});
}

GameObject* World::Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                               Transform* parent,
                               const std::function<void(GameObject&)>& beforeAwake) {
    Scope scope(*this);
    GameObject* root = BuildTemplateInstance(templateName, parent);
    if (!root) return nullptr;
    // Replaces the template's own root position and rotation with world values, also under a
    // parent; the scale stays.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    // Runs before any Awake, so the caller can set fields that the hooks will read.
    if (beforeAwake) beforeAwake(*root);
    ActivateNew({root});
    return root;
}

// The first use of a template builds it from JSON and tries to derive a prototype; later uses copy
// that. A template that cannot be copied keeps its entry, so the attempt is not repeated and each
// instance is built from JSON. Returns null after logging if the name is refused or the load
// fails.
GameObject* World::BuildTemplateInstance(std::string_view templateName, Transform* parent) {
    if (!IsSafeContentName(templateName)) {
        Debug::LogError("Refused template name \"" + std::string(templateName) +
                        "\": not a plain name");
        return nullptr;
    }
    auto known = prototypes_.find(templateName);
    if (known != prototypes_.end() && known->second->copyable)
        return CopyPrototype(*known->second, parent);
    const bool first = known == prototypes_.end();
    SceneLoader loader(*this);
    std::vector<Component*> attached;
    std::vector<Component*>* outerLog = attachLog_;
    // New objects are appended, so those from this index on belong to the build.
    const size_t firstObject = objects_.size();
    if (first) attachLog_ = &attached;
    GameObject* root = nullptr;
    try {
        root = loader.BuildTemplate(templateName, parent);
    } catch (const LoadError& e) {
        // The log is a local vector, so the old pointer must be restored on this path too, or
        // Register would write to a dead vector.
        attachLog_ = outerLog;
        Debug::LogError(e.what());
        return nullptr;
    }
    attachLog_ = outerLog;
    if (first) {
        // Taken before the caller places, changes or wakes the instance, so copies start from the
        // plain template state.
        prototypes_.emplace(std::string(templateName),
                            MakePrototype(firstObject, attached, loader.resolvedReferences()));
    }
    return root;
}

// Checks that a copy would match what the loader built, then stores a second set of objects. Early
// returns hand back an empty prototype with copyable false, which the caller still remembers.
std::unique_ptr<World::Prototype> World::MakePrototype(size_t firstObject,
                                                       const std::vector<Component*>& attached,
                                                       bool resolvedReferences) {
    auto prototype = std::make_unique<Prototype>();
    if (resolvedReferences || firstObject >= objects_.size()) return prototype;
    // The objects the build made, as the prototype's parts refer to them.
    Prototype built;
    std::unordered_map<const GameObject*, size_t> index;
    std::vector<GameObject*> objects;
    for (size_t i = firstObject; i < objects_.size(); ++i) {
        if (!objects_[i]) continue;
        index[objects_[i].get()] = objects.size();
        objects.push_back(objects_[i].get());
    }
    // The root's parent lies outside the template, so it is not looked up.
    built.parents.push_back(-1);
    for (size_t i = 1; i < objects.size(); ++i) {
        Transform* up = objects[i]->transform().parent();
        auto found = up ? index.find(&up->gameObject()) : index.end();
        // An object hanging under something the build did not make cannot be expressed as an
        // index.
        if (found == index.end()) return prototype;
        built.parents.push_back(static_cast<int>(found->second));
    }
    size_t components = 0;
    for (GameObject* o : objects)
        components += o->components_.size() - 1;  // all but its Transform
    // Each component must have been logged exactly as often as it exists: objects with 2, 1 and 3
    // components, Transforms included, need 3 log entries. A mismatch means the log does not
    // describe the result.
    if (components != attached.size()) return prototype;
    for (Component* c : attached) {
        const ComponentRegistry::ComponentType* type = components_.FindComponent(c->typeName());
        auto found = index.find(c->gameObject_);
        // The dynamic type must be exactly the registered one, since copying a derived component
        // through its base would lose part of it.
        if (!type || !type->copy || !type->type || *type->type != typeid(*c) ||
            found == index.end())
            return prototype;
        built.parts.push_back({found->second, c, type});
    }
    // A copy of the built objects, taken out of the scene before anything wakes.
    const size_t start = objects_.size();
    // Made like any copy, hence briefly part of the scene; the loop below takes it out again. The
    // recorded parts point to these copies and not to the live instance.
    CopyObjects(objects, built.parents, built.parts, nullptr, &prototype->parts);
    for (size_t i = start; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        for (auto& c : o.components_) {
            // Leaves holes in the dispatch lists for CompactDispatch to close.
            Unregister(*c);
            ComponentCameOrWent(*c);
        }
        Transform& t = o.transform();
        if (t.changeSlot_ != Transform::kNoSlot) {
            // The world's change list must not name a transform that is leaving the scene.
            changedTransforms_[t.changeSlot_] = nullptr;
            t.changeSlot_ = Transform::kNoSlot;
        }
        prototype->objects.push_back(std::move(objects_[i]));
    }
    // The copies were the last entries, so cutting them off shifts no other object's index.
    objects_.resize(start);
    prototype->parents = std::move(built.parents);
    prototype->copyable = true;
    return prototype;
}

GameObject* World::CopyPrototype(const Prototype& prototype, Transform* parent) {
    std::vector<GameObject*> objects;
    objects.reserve(prototype.objects.size());
    for (const auto& o : prototype.objects)
        objects.push_back(o.get());
    return CopyObjects(objects, prototype.parents, prototype.parts, parent, nullptr);
}

GameObject* World::CopyObjects(const std::vector<GameObject*>& objects,
                               const std::vector<int>& parents,
                               const std::vector<PrototypePart>& parts, Transform* parent,
                               std::vector<PrototypePart>* copied) {
    // The order of a build from JSON: objects in creation order, then their components in the
    // order they were attached (the order frame passes and look-ups meet them).
    std::vector<GameObject*> made;
    made.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const GameObject& source = *objects[i];
        const int up = parents[i];
        // The root goes under the given parent, others under the copy of their source's parent.
        GameObject& o = CreateGameObject(
            source.name_, up < 0 ? parent : &made[static_cast<size_t>(up)]->transform());
        o.tag_ = source.tag_;
        o.layer_ = source.layer_;
        o.activeSelf_ = source.activeSelf_;
        // The active flag was written directly, so the inherited state has to be recomputed before
        // children are created.
        o.RefreshActiveInHierarchy();
        const Transform& from = source.transform();
        Transform& to = o.transform();
        to.localPosition_ = from.localPosition_;
        to.localRotation_ = from.localRotation_;
        to.localScale_ = from.localScale_;
        // Marks the direct pose writes above as a change.
        to.Touch();
        made.push_back(&o);
    }
    for (const PrototypePart& part : parts) {
        std::unique_ptr<Component> copy = part.type->copy(*part.component);
        Component& c = *copy;
        // The copy brings its source's life-cycle flags along. Left set, they would make RunAwake
        // or RunEnable pass over it.
        c.awoken_ = c.enabledCalled_ = c.started_ = c.destroyPending_ = c.destroyed_ = false;
        c.enableLists_ = 0;
        // The source's slots mean nothing for the copy; SIZE_MAX reads as not listed in
        // Unregister.
        for (size_t& slot : c.dispatchIndex_)
            slot = SIZE_MAX;
        made[part.object]->AttachComponent(std::move(copy), false);
        if (copied) copied->push_back({part.object, &c, part.type});
    }
    // Relies on at least one object, with the root first.
    return made.front();
}

void World::Destroy(GameObject* object) {
    if (!object || object->destroyPending_ || !object->IsAlive()) return;
    // Marks the subtree so IsDestroying reads true at once.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroyPending_ = true;
        for (Transform* c : o->transform().children())
            stack.push_back(&c->gameObject());
    }
    // Only the top object is queued; DestroyNow reaches the rest through the hierarchy.
    objectsToDestroy_.emplace_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyPending_ || !component->IsAlive()) return;
    if (dynamic_cast<Transform*>(component)) {
        Debug::LogError("A Transform cannot be destroyed; destroy its object instead");
        return;
    }
    component->destroyPending_ = true;
    componentsToDestroy_.emplace_back(component);
}

void World::DontDestroyOnLoad(GameObject& object) {
    Transform* root = object.transform().root();
    // The flag goes on the root because scene changes test roots only, and a root takes its whole
    // tree with it.
    root->gameObject().persistent_ = true;
}

bool World::IsPersistent(const GameObject& object) const {
    const Transform* t = &object.transform();
    while (t->parent())
        t = t->parent();
    return t->gameObject().persistent_;
}

// A linear scan that returns the first match in creation order. Inactive objects and those marked
// for destruction are passed over.
GameObject* World::Find(std::string_view name) const {
    for (auto& o : objects_) {
        if (o && !o->destroyPending_ && o->name() == name && o->activeInHierarchy()) return o.get();
    }
    return nullptr;
}

void World::FlushDestroys() {
    // Hooks may destroy more; keep going until nothing is queued.
    while (!objectsToDestroy_.empty() || !componentsToDestroy_.empty()) {
        // Taken out first, so hooks can queue more without disturbing this loop; the outer loop
        // picks those up.
        auto components = std::move(componentsToDestroy_);
        componentsToDestroy_.clear();
        for (auto& c : components) {
            if (c) DestroyComponentNow(*c);
        }
        auto objects = std::move(objectsToDestroy_);
        objectsToDestroy_.clear();
        for (auto& o : objects) {
            // The Ref is empty if an earlier destroy in this batch already freed the object.
            if (o) DestroyNow(*o);
        }
    }
}

void World::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    RunDisable(c);
    StopRoutinesOf(c);
    // A component that was never woken gets no OnDestroy.
    if (c.awoken_) c.OnDestroy();
    c.destroyed_ = true;
    // Has to happen before the erase below, because matching looks at the component itself.
    ComponentCameOrWent(c);
    Unregister(c);
    auto& list = c.gameObject().components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);  // frees c
}

// Tears down a tree at once: disable and stop routines, call OnDestroy, then do the same for the
// children, detach and free. A parent's OnDestroy therefore runs while its children are still
// intact.
void World::DestroyNow(GameObject& object) {
    if (!object.IsAlive()) return;
    object.destroyPending_ = true;
    bool active = object.activeInHierarchy();
    auto& comps = object.components_;
    for (size_t i = 0; i < comps.size(); ++i) {
        // A separate loop, so no OnDestroy runs before all components of this object are disabled.
        if (active) RunDisable(*comps[i]);
        StopRoutinesOf(*comps[i]);
    }
    for (size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        if (c.awoken_ && !c.destroyed_ && !dynamic_cast<Transform*>(&c)) c.OnDestroy();
    }
    // A copy, since each child removes itself from the real list when it detaches.
    auto children = object.transform().children();
    for (Transform* child : children)
        DestroyNow(child->gameObject());
    // Without this the parent would keep a dangling child pointer.
    object.transform().DetachFromParent();
    for (auto& c : comps) {
        c->destroyed_ = true;
        ComponentCameOrWent(*c);
        Unregister(*c);
    }
    size_t index = object.objectIndex_;
    if (index < objects_.size() && objects_[index].get() == &object) {
        // The slot stays as a null hole so the indexes of later objects remain right.
        objects_[index].reset();  // frees the object and its components
        ++objectHoles_;
    }
}

// Closes the holes in place and keeps the order: A, null, C becomes A at 0 and C at 1, with the
// stored slots updated to match. It must not run during a Dispatch, which counts on fixed
// positions.
void World::CompactDispatch() {
    if (!dispatchDirty_) return;
    for (int h = 0; h < kFrameHookCount; ++h) {
        std::vector<Component*>& list = dispatch_[h];
        size_t out = 0;
        for (Component* c : list) {
            if (!c) continue;
            c->dispatchIndex_[h] = out;
            list[out++] = c;
        }
        list.resize(out);
    }
    dispatchDirty_ = false;
}

void World::CompactObjects() {
    // Walks skip the holes, so they can wait until they are a good share of the list: a frame
    // that destroys a few projectiles need not move every object.
    if (objectHoles_ == 0 || objectHoles_ * 8 < objects_.size()) return;
    // Destroyed transforms left holes in the list of changed ones.
    size_t kept = 0;
    for (Transform* t : changedTransforms_) {
        if (!t) continue;
        // The new slot must be stored with the move, or the transform's destructor would clear
        // another entry.
        t->changeSlot_ = kept;
        changedTransforms_[kept++] = t;
    }
    changedTransforms_.resize(kept);
    size_t out = 0;
    for (auto& o : objects_) {
        if (!o) continue;
        o->objectIndex_ = out;
        // Ahead of the first hole an entry is moved onto itself, which unique_ptr permits. Order
        // is kept, so Find still sees creation order.
        objects_[out++] = std::move(o);
    }
    objects_.resize(out);
    objectHoles_ = 0;
}

// ---- frame -------------------------------------------------------------------------------------

void World::RunStarts() {
    // Index loop: a Start may create objects whose Start also runs now.
    std::vector<Ref<Component>> waiting;
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        // Copied, because a Start that creates components can reallocate the queue.
        Ref<Component> ref = pendingStart_[i];
        Component* c = ref.get();
        if (!c || c->destroyed_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) {
            // Inactive components keep their place in the queue and get Start once they are
            // active.
            waiting.push_back(ref);
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    // Everything added during the loop has been handled by it, so just the waiting ones remain.
    pendingStart_ = std::move(waiting);
}

template <class Hook>
void World::Dispatch(FrameHook pass, Hook hook) {
    // Components added during the pass wait for the next frame.
    const std::vector<Component*>& list = dispatch_[static_cast<int>(pass)];
    // Fixed up front, and the loop uses indexes because the list may grow and reallocate while
    // hooks run.
    size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        // Null marks a component unregistered during this or an earlier pass. One that has not had
        // Start yet is left for a later pass.
        if (!c || !c->started_ || c->destroyed_ || !c->IsEnabled() ||
            !c->gameObject_->activeInHierarchy())
            continue;
        hook(*c);
    }
}

void World::Step(float realDeltaSeconds) {
    Scope scope(*this);
    float real = std::max(0.0f, realDeltaSeconds);
    time_.unscaledDeltaTime = real;
    time_.unscaledTime += real;
    time_.realtimeSinceStartup += real;
    // A one-second hitch with the default limit and time scale 1 advances game time by a third of
    // a second, while the unscaled clocks take the full second.
    float scaled = std::min(real, time_.maximumDeltaTime) * time_.timeScale;
    time_.deltaTime = scaled;
    time_.time += scaled;
    time_.frameCount++;

    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->BeginFrame(*this);
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->ReceiveNetwork(*this);

    // Start runs ahead of the fixed loop so components are ready for FixedUpdate.
    RunStarts();
    fixedAccumulator_ += scaled;
    int steps = 0;
    const float fixedDt = time_.fixedDeltaTime;
    // Whole fixed steps are paid from the accumulator: 0.05 s with a 0.02 step runs two and keeps
    // 0.01 for the next frame. The small tolerance accepts a sum that rounding left just short of
    // a step.
    while (fixedDt > 0 && fixedAccumulator_ + 1e-7 >= fixedDt &&
           steps < time_.maxFixedStepsPerFrame) {
        time_.inFixedStep = true;
        // Code in FixedUpdate reads the fixed step through deltaTime; the frame value is restored
        // after each step.
        time_.deltaTime = fixedDt;
        time_.fixedTime += fixedDt;
        Dispatch(FrameHook::FixedUpdate, [](Component& c) { c.FixedUpdate(); });
        for (size_t i = 0; i < systems_.size(); ++i)
            systems_[i]->FixedStep(*this, fixedDt);
        time_.inFixedStep = false;
        time_.deltaTime = scaled;
        fixedAccumulator_ -= fixedDt;
        ++steps;
    }
    // At the step limit the backlog is cut to one step at most, so a slow frame does not burden
    // the following ones. With defaults, a third of a second runs 8 steps, and the 0.173 left
    // becomes 0.02.
    if (steps == time_.maxFixedStepsPerFrame)
        fixedAccumulator_ = std::min<double>(fixedAccumulator_, fixedDt);
    // The tolerance above can take the sum slightly below zero.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    // Objects created during the fixed steps get Start before their first Update.
    RunStarts();
    Dispatch(FrameHook::Update, [](Component& c) { c.Update(); });
    ResumeRoutines(false);
    Dispatch(FrameHook::LateUpdate, [](Component& c) { c.LateUpdate(); });
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->Render(*this);
    ResumeRoutines(true);
    FlushDestroys();

    // Done after the passes and the flush, so a scene change does not pull objects away from a
    // running hook.
    if (pendingLoad_) {
        if (pendingLoad_->framesLeft > 0) {
            --pendingLoad_->framesLeft;
            pendingLoad_->operation->progress = 0.9f;
        } else {
            // Moved out first, so a hook or callback that requests another scene during the load
            // queues a new request.
            auto load = std::move(pendingLoad_);
            bool ok = PerformSceneLoad(load->sceneName);
            load->operation->failed = !ok;
            load->operation->progress = 1;
            load->operation->isDone = true;
        }
    }

    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->SendNetwork(*this);
    // Compaction comes last, when nothing holds a position in these lists.
    CompactRoutines();
    CompactDispatch();
    CompactObjects();
}

bool World::StepUntil(const std::function<bool()>& condition, float frameSeconds, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        {
            Scope scope(*this);
            if (condition()) return true;
        }
        Step(frameSeconds);
    }
    Scope scope(*this);
    // Tested once more after the last step: 3 frames allow up to 3 steps and 4 tests.
    return condition();
}

// ---- scenes ------------------------------------------------------------------------------------

bool World::CheckSceneName(std::string_view name) const {
    if (!IsSafeContentName(name)) {
        Debug::LogError("Refused scene name \"" + std::string(name) + "\": not a plain name");
        return false;
    }
    if (!assets_->HasScene(name)) {
        Debug::LogError("No scene named \"" + std::string(name) + "\" in " +
                        assets_->root().string());
        return false;
    }
    return true;
}

bool World::LoadScene(std::string_view sceneName) {
    if (!CheckSceneName(sceneName)) return false;
    // A newer request replaces the queued one. Its operation is closed as failed so code waiting
    // on it does not wait forever.
    if (pendingLoad_) {
        pendingLoad_->operation->failed = true;
        pendingLoad_->operation->isDone = true;
    }
    pendingLoad_ = std::make_unique<PendingLoad>();
    pendingLoad_->sceneName = std::string(sceneName);
    pendingLoad_->operation = std::make_shared<SceneLoadOperation>();
    pendingLoad_->operation->sceneName = pendingLoad_->sceneName;
    pendingLoad_->framesLeft = 0;
    return true;
}

std::shared_ptr<SceneLoadOperation> World::LoadSceneAsync(std::string_view sceneName) {
    if (!LoadScene(sceneName)) {
        // A refused name yields a finished, failed operation, so callers need no null check.
        auto op = std::make_shared<SceneLoadOperation>();
        op->sceneName = std::string(sceneName);
        op->failed = true;
        op->isDone = true;
        return op;
    }
    // The first Step to get there reports progress 0.9, the next one does the load.
    pendingLoad_->framesLeft = 1;
    return pendingLoad_->operation;
}

bool World::LoadSceneNow(std::string_view sceneName) {
    Scope scope(*this);
    if (!CheckSceneName(sceneName)) return false;
    // Loads before returning and leaves a queued request in place, which still runs later.
    return PerformSceneLoad(std::string(sceneName));
}

void World::UnloadSceneObjects() {
    // Systems hear of the unload while the old objects still exist.
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->SceneUnloading(*this);
    for (auto& o : objects_) {
        if (o && !o->transform().parent() && !o->persistent_) Destroy(o.get());
    }
    FlushDestroys();
}

bool World::PerformSceneLoad(const std::string& name) {
    // Builds the new scene first so a broken one leaves the old scene in place.
    SceneLoader loader(*this);
    std::vector<GameObject*> roots;
    try {
        roots = loader.BuildScene(name);
    } catch (const LoadError& e) {
        Debug::LogError(e.what());
        return false;
    }
    // Held as Refs because OnDestroy hooks of the old scene, run by the flush below, may destroy
    // new objects.
    std::vector<Ref<GameObject>> keep(roots.begin(), roots.end());
    for (auto& o : objects_) {
        if (o && !o->transform().parent() && !o->persistent_ &&
            std::find(roots.begin(), roots.end(), o.get()) == roots.end()) {
            Destroy(o.get());
        }
    }
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->SceneUnloading(*this);
    // The old scene is fully gone before the first Awake of the new one.
    FlushDestroys();
    activeScene_ = name;
    std::vector<GameObject*> alive;
    for (auto& r : keep) {
        if (r) alive.push_back(r.get());
    }
    ActivateNew(alive);
    // A copy, so callbacks may add or remove entries. One removed during this loop is still called
    // this time.
    auto callbacks = sceneLoaded_;
    for (auto& [id, cb] : callbacks)
        cb(name);
    return true;
}

int World::AddSceneLoaded(std::function<void(const std::string&)> callback) {
    int id = nextCallbackId_++;
    sceneLoaded_.emplace_back(id, std::move(callback));
    return id;
}

void World::RemoveSceneLoaded(int id) {
    std::erase_if(sceneLoaded_, [id](auto& p) { return p.first == id; });
}

// ---- routines ----------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    if (owner.destroyed_ || !owner.gameObject().activeInHierarchy()) {
        Debug::LogWarning("Routine not started: \"" + owner.gameObject().name() + "\" is inactive");
        return {};
    }
    // Takes the coroutine over from the Routine object; from here the entry is responsible for
    // destroying it.
    auto handle = routine.Release();
    if (!handle) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextRoutineId_++;
    entry->owner = &owner;
    entry->top = handle;
    entry->resumePoint = handle;
    RoutineHandle result{entry->id};
    routines_.push_back(std::move(entry));
    // The first part runs at once, up to the first wait. The returned handle may therefore belong
    // to a routine that has already finished.
    ResumeEntry(routines_.size() - 1);
    return result;
}

void World::ResumeEntry(size_t index) {
    RoutineEntry* e = routines_[index].get();
    Scope scope(*this);
    // A routine can start another while it runs, so the outer one is put back afterwards for its
    // own next wait.
    RoutineEntry* previous = runningRoutine_;
    runningRoutine_ = e;
    e->running = true;
    // Cleared before resuming; SetCurrentWait fills it in if the coroutine waits again.
    e->wait = RoutineWait{};
    e->waitFrame = time_.frameCount;
    e->waitSetInEndOfFrame = inEndOfFramePass_;
    e->resumePoint.resume();
    e->running = false;
    runningRoutine_ = previous;
    // finished may have been set by a stop during the resume; only now can the frame be destroyed.
    if (e->finished || (e->top && e->top.done())) e->Finish();
}

void detail::SetCurrentWait(RoutineWait wait, std::coroutine_handle<> resumePoint) {
    World* w = World::CurrentOrNull();
    World::RoutineEntry* e = w ? w->runningRoutine_ : nullptr;
    if (!e) {
        Debug::LogError("A routine waited outside World::StartRoutine; it will never resume");
        return;
    }
    // A duration becomes a point in time: waiting 2 seconds at game time 10 gives 12. Game seconds
    // follow the time scale, real seconds do not.
    if (wait.kind == RoutineWait::Kind::GameSeconds) wait.until += w->time_.time;
    if (wait.kind == RoutineWait::Kind::RealSeconds) wait.until += w->time_.realtimeSinceStartup;
    e->wait = std::move(wait);
    e->resumePoint = resumePoint;
    e->waitFrame = w->time_.frameCount;
    e->waitSetInEndOfFrame = w->inEndOfFramePass_;
}

void World::ResumeRoutines(bool endOfFrame) {
    inEndOfFramePass_ = endOfFrame;
    // Routines started during this pass have already run their first part and are left for a later
    // pass.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->finished || e->running) continue;
        using Kind = RoutineWait::Kind;
        bool ready = false;
        if (e->wait.kind == Kind::EndOfFrame) {
            // A wait set during Update is ready at the end of the same frame. One set in the
            // end-of-frame pass itself is held until the next frame, or a loop would resume at
            // once.
            ready = endOfFrame && !(e->waitFrame == time_.frameCount && e->waitSetInEndOfFrame);
        } else if (!endOfFrame && time_.frameCount > e->waitFrame) {
            switch (e->wait.kind) {
                case Kind::NextFrame:
                    ready = true;
                    break;
                case Kind::GameSeconds:
                    ready = time_.time + 1e-9 >= e->wait.until;
                    break;
                case Kind::RealSeconds:
                    ready = time_.realtimeSinceStartup + 1e-9 >= e->wait.until;
                    break;
                case Kind::Until:
                    // A missing condition counts as fulfilled.
                    ready = !e->wait.condition || e->wait.condition();
                    break;
                case Kind::EndOfFrame:
                    break;
            }
        }
        // Tested again because the condition just called may have stopped this routine.
        if (ready && !e->finished) ResumeEntry(i);
    }
    inEndOfFramePass_ = false;
}

void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& e : routines_) {
        if (e->id != handle.id || e->finished) continue;
        if (e->running) {
            e->finished = true;  // destroyed once its current resume returns
        } else {
            e->Finish();
        }
    }
}

void World::StopRoutinesOf(const Component& owner) {
    for (auto& e : routines_) {
        if (e->owner != &owner || e->finished) continue;
        if (e->running) {
            // An owner destroyed or stopped from within its own routine: ResumeEntry destroys the
            // frame later.
            e->finished = true;
        } else {
            e->Finish();
        }
    }
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    for (auto& e : routines_) {
        // An unknown or already compacted id falls through to false.
        if (e->id == handle.id) return !e->finished;
    }
    return false;
}

size_t World::routineCount() const {
    return static_cast<size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& e) { return !e->finished; }));
}

void World::CompactRoutines() {
    // Erasing shifts positions, so this waits for the end of Step, after ResumeRoutines is done
    // with its indexes. A running entry stays because ResumeEntry still uses it.
    std::erase_if(routines_, [](auto& e) { return e->finished && !e->running; });
}

// ---- time and random facades
// ----------------------------------------------------------------------

float Time::time() {
    // The world counts in double and narrows just here, so rounding does not build up in the clock
    // itself.
    return static_cast<float>(World::Current().time().time);
}
float Time::unscaledTime() {
    return static_cast<float>(World::Current().time().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(World::Current().time().realtimeSinceStartup);
}
float Time::deltaTime() {
    return World::Current().time().deltaTime;
}
float Time::unscaledDeltaTime() {
    return World::Current().time().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return World::Current().time().fixedDeltaTime;
}
float Time::fixedTime() {
    return static_cast<float>(World::Current().time().fixedTime);
}
float Time::timeScale() {
    return World::Current().time().timeScale;
}
long Time::frameCount() {
    return World::Current().time().frameCount;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0. At 0 game time stands still and GameSeconds waits do not progress,
    // while RealSeconds waits do.
    World::Current().time().timeScale = std::max(0.0f, scale);
}
void Time::SetFixedDeltaTime(float seconds) {
    // Zero and negative values are ignored. A change made during a frame's fixed loop applies from
    // the next Step, which reads the length once.
    if (seconds > 0) World::Current().time().fixedDeltaTime = seconds;
}

int Random::Range(int min, int maxExclusive) {
    // All these draws share the world's one generator, so an added or removed call shifts the
    // results of later ones.
    return World::Current().random().Range(min, maxExclusive);
}
float Random::Range(float min, float max) {
    return World::Current().random().Range(min, max);
}
float Random::value() {
    return World::Current().random().Value();
}
Vector2 Random::insideUnitCircle() {
    return World::Current().random().InsideUnitCircle();
}
Vector3 Random::insideUnitSphere() {
    return World::Current().random().InsideUnitSphere();
}
void Random::InitState(uint64_t seed) {
    World::Current().random().Seed(seed);
}

}  // namespace arena
