/*
 * Builds game objects from scene and template JSON. BuildScene and BuildTemplate both descend
 * through BuildObject, which creates a plain object or passes a template use to BuildInstance;
 * ApplyObjectKeys then fills in fields, components and children, recursing for the latter. Each
 * file gets its own LoadContext, whose deferred fixes run only after that file's tree stands.
 * Created objects are recorded in built_, so an exception at any depth discards them before it is
 * rethrown.
 */
#include "platform/engine/scene_loader.h"

#include <algorithm>

#include "platform/engine/transform.h"

namespace arena {

namespace {
// Counts templates inside templates, not children: the outermost is at depth 0, depth 16 still
// loads and 17 is refused.
constexpr int kMaxTemplateDepth = 16;

// Reads an optional key: a missing one yields the fallback, while one that fails to convert
// becomes a LoadError naming the file and the path inside it, such as "/objects/0/layer".
template <class T>
T Get(const Json& j, const char* key, const std::string& path, const std::string& file, T fallback,
      const char* expected) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    try {
        return it->get<T>();
    } catch (const Json::exception&) {
        throw LoadError(
            file, path + "/" + key,
            std::string("expected ") + expected + ", found " + detail::JsonTypeName(*it));
    }
}

Vector3 GetVector(const Json& j, const char* key, const std::string& path, const std::string& file,
                  Vector3 fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    // All or nothing: [1, 2] is an error rather than being padded from the fallback.
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        !(*it)[2].is_number()) {
        throw LoadError(file, path + "/" + key, "expected an array of 3 numbers");
    }
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}
}  // namespace

GameObject* SceneLoader::BuildTemplate(std::string_view name, Transform* parent) {
    try {
        LoadContext user;
        // No file asked for this template, so errors about the name itself are reported against
        // the asset root.
        user.file = world_.assets().root().string();
        return &BuildTemplateTree(name, parent, 0, "", user);
    } catch (...) {
        DiscardBuilt();
        throw;
    }
}

std::vector<GameObject*> SceneLoader::BuildScene(std::string_view name) {
    try {
        const Json& j = world_.assets().SceneJson(name);
        LoadContext ctx;
        ctx.file = world_.assets().ScenePath(name).string();
        ctx.assets = &world_.assets();
        if (!j.is_object()) throw LoadError(ctx.file, "", "a scene file holds a JSON object");
        auto objects = j.find("objects");
        if (objects == j.end() || !objects->is_array())
            throw LoadError(ctx.file, "/objects", "expected an array of objects");
        // Unknown keys are errors, so a misspelled one is not silently ignored; a leading
        // underscore exempts a key.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() != "objects" && it.key()[0] != '_')
                throw LoadError(ctx.file, "/" + it.key(), "unknown field");
        }
        std::vector<GameObject*> roots;
        // The first segment picks a root and the rest is searched below it: "Base/Door/Lock" looks
        // for "Door/Lock" under "Base". With duplicate root names the first decides, even if the
        // rest of the path is not found there. Holding roots by reference lets it see those added
        // after this point.
        ctx.resolve = [&roots](std::string_view path) -> GameObject* {
            size_t slash = path.find('/');
            std::string_view first = path.substr(0, slash);
            for (GameObject* r : roots) {
                if (r->name() != first) continue;
                if (slash == std::string_view::npos) return r;
                Transform* t = r->transform().Find(path.substr(slash + 1));
                return t ? &t->gameObject() : nullptr;
            }
            return nullptr;
        };
        for (size_t i = 0; i < objects->size(); ++i) {
            roots.push_back(
                &BuildObject((*objects)[i], "/objects/" + std::to_string(i), ctx, nullptr, 0));
        }
        // Waits for the last root, so that an early object can refer to a later one.
        RunDeferred(ctx);
        return roots;
    } catch (...) {
        DiscardBuilt();
        throw;
    }
}

// Works with two contexts: user belongs to whoever asked for the template and receives errors
// about the name, while the new ctx covers the template's own contents.
GameObject& SceneLoader::BuildTemplateTree(std::string_view name, Transform* parent, int depth,
                                           const std::string& usedAt, const LoadContext& user) {
    std::string n(name);
    if (depth > kMaxTemplateDepth)
        throw LoadError(user.file, usedAt,
                        "templates nest too deeply (\"" + n + "\" includes itself?)");
    if (!IsSafeContentName(name))
        throw LoadError(user.file, usedAt, "refused template name \"" + n + "\": not a plain name");
    AssetDatabase& assets = world_.assets();
    if (!assets.HasTemplate(name))
        throw LoadError(user.file, usedAt, "no template named \"" + n + "\"");
    const Json& j = assets.TemplateJson(name);
    LoadContext ctx;
    ctx.file = assets.TemplatePath(name).string();
    ctx.assets = &assets;
    GameObject* root = nullptr;
    // Paths here start below the template's root, unlike scene paths, which begin with a root's
    // name. They resolve to null until BuildObject has returned and root is set.
    ctx.resolve = [&root](std::string_view path) -> GameObject* {
        if (!root) return nullptr;
        Transform* t = root->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    };
    root = &BuildObject(j, "", ctx, parent, depth, &n);
    // Runs before returning, so the template's own references are settled before an instance's
    // overrides are applied; those queue their fixes on the user's context.
    RunDeferred(ctx);
    return *root;
}

// The name comes from the object's own "name", else from unnamed (the template's name, for a
// template root), else "GameObject".
GameObject& SceneLoader::BuildObject(const Json& j, const std::string& path, LoadContext& ctx,
                                     Transform* parent, int depth, const std::string* unnamed) {
    if (!j.is_object())
        throw LoadError(ctx.file, path,
                        std::string("expected an object, found ") + detail::JsonTypeName(j));
    if (j.contains("template")) return BuildInstance(j, path, ctx, parent, depth, unnamed);
    std::string name = Get<std::string>(j, "name", path, ctx.file,
                                        unnamed ? *unnamed : std::string("GameObject"), "a string");
    GameObject& o = world_.CreateGameObject(name, parent);
    // Recorded before its keys are applied, so that an error in them still finds the object to
    // discard.
    built_.emplace_back(&o);
    ApplyObjectKeys(o, j, path, ctx, depth, false);
    return o;
}

// Builds the template first, then layers the instance's name, keys and overrides on top; a later
// step sees the results of the earlier ones.
GameObject& SceneLoader::BuildInstance(const Json& j, const std::string& path, LoadContext& ctx,
                                       Transform* parent, int depth, const std::string* unnamed) {
    std::string templateName =
        Get<std::string>(j, "template", path, ctx.file, "", "a template name");
    GameObject& root = BuildTemplateTree(templateName, parent, depth + 1, path + "/template", ctx);
    if (j.contains("name"))
        root.SetName(Get<std::string>(j, "name", path, ctx.file, "", "a string"));
    else if (unnamed)
        root.SetName(*unnamed);
    // Keys left out keep the template's values, while listed components and children are added to
    // those the template made.
    ApplyObjectKeys(root, j, path, ctx, depth, true);
    if (auto it = j.find("overrides"); it != j.end()) {
        if (!it->is_array()) throw LoadError(ctx.file, path + "/overrides", "expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& entry = (*it)[i];
            std::string p = path + "/overrides/" + std::to_string(i);
            if (!entry.is_object()) throw LoadError(ctx.file, p, "expected an object");
            std::string target =
                Get<std::string>(entry, "path", p, ctx.file, ".", "an object path");
            std::string type = Get<std::string>(entry, "type", p, ctx.file, "", "a component type");
            Transform* t = root.transform().Find(target);
            if (!t)
                throw LoadError(
                    ctx.file, p + "/path",
                    "no object at path \"" + target + "\" in template \"" + templateName + "\"");
            Component* component = nullptr;
            // The first component of the type is taken, so a second one of the same type on that
            // object cannot be overridden this way.
            for (auto& c : t->gameObject().components()) {
                if (c->typeName() == type) {
                    component = c.get();
                    break;
                }
            }
            if (!component)
                throw LoadError(ctx.file, p + "/type",
                                "no component \"" + type + "\" at \"" + target + "\"");
            ReadComponentFields(*component, entry, p, ctx);
        }
    }
    return root;
}

void SceneLoader::ApplyObjectKeys(GameObject& o, const Json& j, const std::string& path,
                                  LoadContext& ctx, int depth, bool instance) {
    static const char* const kKeys[] = {"name",     "active",   "tag",      "layer",
                                        "position", "rotation", "scale",    "components",
                                        "children", "template", "overrides"};
    // All keys are checked before any is applied. "template" needs no check of its own, because
    // BuildObject sends objects holding it to BuildInstance.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k.empty() || k[0] == '_') continue;
        if (std::find(std::begin(kKeys), std::end(kKeys), k) == std::end(kKeys)) {
            throw LoadError(ctx.file, path + "/" + k, "unknown field");
        }
        if (!instance && (k == "overrides"))
            throw LoadError(ctx.file, path + "/" + k, "overrides need a template");
    }
    // The fallbacks are the object's current values, which lets the same code serve new objects
    // and template instances.
    o.activeSelf_ = Get<bool>(j, "active", path, ctx.file, o.activeSelf_, "a boolean");
    o.RefreshActiveInHierarchy();
    o.SetTag(Get<std::string>(j, "tag", path, ctx.file, o.tag(), "a string"));
    int layer = Get<int>(j, "layer", path, ctx.file, o.layer(), "an integer");
    if (layer < 0 || layer > 31)
        throw LoadError(ctx.file, path + "/layer", "layer must be 0 to 31");
    o.layer_ = layer;
    Transform& t = o.transform();
    t.localPosition_ = GetVector(j, "position", path, ctx.file, t.localPosition_);
    // The file gives degrees but the field is a quaternion, so an absent key skips the assignment
    // instead of converting the current rotation there and back.
    if (j.contains("rotation"))
        t.localRotation_ = Math::Euler(GetVector(j, "rotation", path, ctx.file, Vector3(0)));
    t.localScale_ = GetVector(j, "scale", path, ctx.file, t.localScale_);
    // The three fields above were written directly, so one call here covers them all, before
    // components and children are built.
    t.Touch();
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw LoadError(ctx.file, path + "/components", "expected an array");
        for (size_t i = 0; i < it->size(); ++i)
            AddComponent(o, (*it)[i], path + "/components/" + std::to_string(i), ctx);
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw LoadError(ctx.file, path + "/children", "expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            // depth is passed on unchanged, as a child is not a further level of template.
            BuildObject((*it)[i], path + "/children/" + std::to_string(i), ctx, &o.transform(),
                        depth);
        }
    }
}

void SceneLoader::AddComponent(GameObject& o, const Json& j, const std::string& path,
                               LoadContext& ctx) {
    if (!j.is_object()) throw LoadError(ctx.file, path, "expected an object");
    std::string type = Get<std::string>(j, "type", path, ctx.file, "", "a component type");
    if (type.empty()) throw LoadError(ctx.file, path + "/type", "is required");
    const ComponentRegistry::ComponentType* t = world_.components().FindComponent(type);
    if (!t) throw LoadError(ctx.file, path + "/type", "unknown component type \"" + type + "\"");
    std::unique_ptr<Component> component = t->create();
    // Must be set before the fields are read, since ReadComponentFields looks up the type's reader
    // by this name.
    component->typeName_ = type;
    component->gameObject_ = &o;  // readers may look at their object; attached below
    ReadComponentFields(*component, j, path, ctx);
    // Until here the unique_ptr is the owner, so an error while reading frees the component
    // without the object having gained it.
    o.AttachComponent(std::move(component), false);
}

// Serves both new components and override entries, so "type" and "path" are accepted in either
// without being read as fields.
void SceneLoader::ReadComponentFields(Component& c, const Json& j, const std::string& path,
                                      LoadContext& ctx) {
    FieldReader reader(j, ctx, path);
    // On a component that is not a Behaviour, "enabled" stays unread here and, unless the type's
    // own reader takes it, is reported as unknown.
    if (auto* b = dynamic_cast<Behaviour*>(&c)) reader("enabled", b->enabled_);
    const ComponentRegistry::ComponentType* t = world_.components().FindComponent(c.typeName());
    if (t && t->read) t->read(reader, c);
    // Relies on the reader tracking which keys were asked for, so it must come after the type's
    // read function. The first leftover key ends the load.
    for (const auto& key : reader.UnreadKeys({"type", "path"})) {
        throw LoadError(ctx.file, path + "/" + key, "unknown field of " + c.typeName());
    }
}

void SceneLoader::RunDeferred(LoadContext& ctx) {
    // Taken out of the context first, so a fix that queued another would not disturb the loop; the
    // new one would stay in ctx for a later call.
    auto deferred = std::move(ctx.deferred);
    ctx.deferred.clear();
    if (!deferred.empty()) resolvedReferences_ = true;
    for (auto& fix : deferred)
        fix();
}

void SceneLoader::DiscardBuilt() {
    // Nothing was awake yet, so destroying runs no hook.
    for (auto& ref : built_) {
        // Parents were recorded before their children, so an entry's object may already be gone
        // when its turn comes; the test skips it.
        if (ref) world_.DestroyNow(*ref);
    }
    built_.clear();
}

}  // namespace arena
