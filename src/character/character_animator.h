// The animator of a body model: named bool, int and float parameters that the character writes
// every frame and the model's pose reads. A parameter never written reads false, 0 or 0.
#pragma once

#include <map>
#include <string>
#include <string_view>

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
    template <class T>
    using Table = std::map<std::string, T, std::less<>>;

    template <class T>
    static void Set(Table<T>& table, std::string_view name, T value) {
        auto it = table.find(name);
        if (it == table.end()) {
            table.emplace(std::string(name), value);
        } else {
            it->second = value;
        }
    }
    template <class T>
    static T Get(const Table<T>& table, std::string_view name) {
        auto it = table.find(name);
        return it == table.end() ? T{} : it->second;
    }

    Table<bool> bools_;
    Table<int> ints_;
    Table<float> floats_;
};

}  // namespace arena
