/*
 * Reads tag, layer and scene fields from authored content, with a range check on the layer.
 */
#include "ui/scene_fields.h"

namespace arena {

void ReadFields(FieldReader& r, SceneTag& t) {
    r("tag", t.tag);
}

void ReadFields(FieldReader& r, SceneLayer& l) {
    int index = l.layerIndex;
    r("layerIndex", index);
    if (index < 1 || index > 31) r.Fail("layerIndex", "must be a layer from 1 to 31");
    // Set drops an index outside 1 to 31, so a rejected value never replaces the old one.
    l.Set(index);
}

void ReadFields(FieldReader& r, SceneReference& s) {
    r("sceneName", s.sceneName);
}

}  // namespace arena
