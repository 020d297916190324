/*
 * Reads map records from content and reports a scene name that the loaded assets do not have.
 */
#include "data/map_selection.h"

namespace arena {

void ReadSceneNameField(FieldReader& r, std::string_view key, SceneNameField& out) {
    std::string name = out.sceneName;
    r(key, name);
    // An empty name passes, as does any name when the context has no assets.
    if (!name.empty() && r.context().assets && !r.context().assets->HasScene(name))
        r.Fail(key, "no scene named \"" + name + "\"");
    out.sceneName = name;
}

void ReadFields(FieldReader& r, MapSelection& map) {
    r("mapName", map.mapName);
    ReadSceneNameField(r, "scene", map.scene);
    r("previewImage", map.previewImage)("availableGameRules", map.availableGameRules);
}

}  // namespace arena
