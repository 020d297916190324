// The animator of a body model: named bool, int and float parameters that the character writes
// every frame and the model's pose reads. A parameter never written reads false, 0 or 0.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"

namespace arena {

class CharacterAnimator : public Behaviour {
public:
    void SetBool(std::string_view name, bool value) { Set(bools_, name, value); }
    bool GetBool(std::string_view name) const { return Get(bools_, name); }
    void SetInteger(std::string_view name, int value) { Set(ints_, name, value); }
    int GetInteger(std::string_view name) const { return Get(ints_, name); }
    void SetFloat(std::string_view name, float value) { Set(floats_, name, value); }
    float GetFloat(std::string_view name) const { return Get(floats_, name); }

private:
    // A handful of parameters, written every frame: a short list searched in order beats a tree.
    template <class T>
    using Table = std::vector<std::pair<std::string, T>>;

    template <class T>
    static void Set(Table<T>& table, std::string_view name, T value) {
        for (auto& [key, stored] : table) {
            if (key == name) {
                stored = value;
                return;
            }
        }
        table.emplace_back(std::string(name), value);
    }
    template <class T>
    static T Get(const Table<T>& table, std::string_view name) {
        for (const auto& [key, stored] : table) {
            if (key == name) return stored;
        }
        return T{};
    }

    Table<bool> bools_;
    Table<int> ints_;
    Table<float> floats_;
};

}  // namespace arena
