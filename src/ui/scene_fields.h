// Small serialisable fields that name a tag, a layer or a scene in authored content.
#pragma once

#include <string>

#include "platform/engine/fields.h"

namespace arena {

struct SceneTag {
    std::string tag;
    void Set(std::string value) { tag = std::move(value); }
    operator const std::string&() const { return tag; }
};

// A layer index from 1 to 31; anything else is ignored.
struct SceneLayer {
    int layerIndex = 0;
    void Set(int index) {
        if (index >= 1 && index <= 31) layerIndex = index;
    }
    int Mask() const { return 1 << layerIndex; }
    operator int() const { return layerIndex; }
};

struct SceneReference {
    std::string sceneName;
    bool IsSet() const { return !sceneName.empty(); }
    operator const std::string&() const { return sceneName; }
};

// In content: a tag is {"tag": "Wall"}, a layer {"layerIndex": 8}, a scene {"sceneName": "arena"}.
void ReadFields(FieldReader& r, SceneTag& t);
void ReadFields(FieldReader& r, SceneLayer& l);
void ReadFields(FieldReader& r, SceneReference& s);

}  // namespace arena
