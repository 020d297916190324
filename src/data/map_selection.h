// Maps offered for rooms and the match rules each map allows. The rule assets themselves
// belong to the rules layer; the catalogue knows them only as NetworkGameRuleAsset.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"

namespace arena {

// Root of every match rule asset, so that the catalogue can index rules by asset name without
// depending on the rules layer (BaseNetworkGameRule derives from it).
class NetworkGameRuleAsset : public Asset {};

// A reference to a scene by name (checked to exist when content loads).
struct SceneNameField {
    std::string sceneName;
    const std::string& SceneName() const { return sceneName; }
    friend bool operator==(const SceneNameField&, const SceneNameField&) = default;
};

struct MapSelection {
    std::string mapName;  // display name
    SceneNameField scene;
    std::string previewImage;
    std::vector<NetworkGameRuleAsset*> availableGameRules;
};

// Reads a scene name (a JSON string) and checks that the scene exists.
void ReadSceneNameField(FieldReader& r, std::string_view key, SceneNameField& out);
// {"mapName", "scene": scene name, "previewImage", "availableGameRules": [rule asset names]}.
void ReadFields(FieldReader& r, MapSelection& map);

}  // namespace arena
