// Small writes every screen makes on its optional widget references: a text's value, whether an
// object is shown. A missing reference is skipped; an object is touched only on a change.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text_layout.h"

namespace arena {

inline void SetText(const Ref<Text>& text, std::string value) {
    if (text && text->text != value) text->text = std::move(value);
}

// A text from outside (a player's name, a room's name): its markup is shown, not applied.
inline void SetPlainText(const Ref<Text>& text, std::string_view value) {
    SetText(text, EscapeMarkup(value));
}

inline void SetActive(GameObject& object, bool active) {
    if (object.activeSelf() != active) object.SetActive(active);
}

inline void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) SetActive(*object, active);
}

inline void SetActive(const std::vector<Ref<GameObject>>& objects, bool active) {
    for (const auto& o : objects)
        SetActive(o, active);
}

}  // namespace arena
