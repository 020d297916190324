// Builds objects from template and scene JSON without running any hook; the world wakes them
// once the whole load succeeded. On error nothing of the load is left behind.
//
// An object: {"name", "active", "tag", "layer", "position", "rotation" (Euler degrees), "scale",
//             "components": [{"type": "Rigidbody", ...fields}], "children": [objects]}
// or a template instance: {"template": "Wall", ...the same keys, which override or add,
//             "overrides": [{"path": "Model", "type": "BoxCollider", ...fields}]}.
// A template file is one object (its root); a scene file is {"objects": [objects]}.
// Reference fields hold object paths: in a template relative to its root ("." is the root),
// in a scene starting with a top-level object's name.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/world.h"

namespace arena {

class SceneLoader {
public:
    explicit SceneLoader(World& world) : world_(world) {}
    // Both throw LoadError; the objects built so far are destroyed first.
    GameObject* BuildTemplate(std::string_view name, Transform* parent);
    std::vector<GameObject*> BuildScene(std::string_view name);
    // True once a built object's field was set to another object of the load (a reference).
    bool resolvedReferences() const { return resolvedReferences_; }

private:
    // unnamed: the name of an object whose JSON gives none (a template's root is named after
    // the template); null for "GameObject".
    GameObject& BuildObject(const Json& j, const std::string& path, LoadContext& ctx,
                            Transform* parent, int depth, const std::string* unnamed = nullptr);
    GameObject& BuildInstance(const Json& j, const std::string& path, LoadContext& ctx,
                              Transform* parent, int depth, const std::string* unnamed);
    GameObject& BuildTemplateTree(std::string_view name, Transform* parent, int depth,
                                  const std::string& usedAt, const LoadContext& user);
    void ApplyObjectKeys(GameObject& o, const Json& j, const std::string& path, LoadContext& ctx,
                         int depth, bool instance);
    void AddComponent(GameObject& o, const Json& j, const std::string& path, LoadContext& ctx);
    void ReadComponentFields(Component& c, const Json& j, const std::string& path,
                             LoadContext& ctx);
    void RunDeferred(LoadContext& ctx);
    void DiscardBuilt();

    World& world_;
    std::vector<Ref<GameObject>> built_;
    bool resolvedReferences_ = false;
};

}  // namespace arena
