// Values that travel in room and player properties and as remote-call arguments: null, bool,
// byte, int, float, string, 3-vector, int arrays and object arrays (arrays of these values).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#ifndef GLM_FORCE_XYZW_ONLY
#define GLM_FORCE_XYZW_ONLY
#endif
#include <glm/vec3.hpp>

namespace arena::net {

struct NetValue;
using NetArray = std::vector<NetValue>;

enum class ValueType : uint8_t { Null, Bool, Byte, Int, Float, String, Vector3, IntArray, Array };

const char* ValueTypeName(ValueType type);

struct NetValue {
    using Storage = std::variant<std::monostate, bool, uint8_t, int32_t, float, std::string,
                                 glm::vec3, std::vector<int32_t>, NetArray>;
    Storage value;

    NetValue() = default;
    NetValue(std::nullptr_t) {}
    NetValue(bool v) : value(v) {}
    NetValue(uint8_t v) : value(v) {}
    NetValue(int32_t v) : value(v) {}
    NetValue(float v) : value(v) {}
    NetValue(std::string v) : value(std::move(v)) {}
    NetValue(const char* v) : value(std::string(v)) {}
    NetValue(glm::vec3 v) : value(v) {}
    NetValue(std::vector<int32_t> v) : value(std::move(v)) {}
    NetValue(NetArray v) : value(std::move(v)) {}

    ValueType type() const { return static_cast<ValueType>(value.index()); }
    bool IsNull() const { return type() == ValueType::Null; }
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(value);
    }
    // The value as T, or null when it holds another type.
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&value);
    }
    // Numeric reads that accept byte, int and float alike (lobby screens read counts this way).
    bool AsInt(int32_t& out) const;
    bool AsFloat(float& out) const;

    friend bool operator==(const NetValue& a, const NetValue& b) { return a.value == b.value; }
};

// Custom properties of a room or a player. In an update, a null value removes the key.
using Properties = std::map<std::string, NetValue>;

// Readable form for logs and test failures ("int 3", "string \"abc\"").
std::string Describe(const NetValue& value);

// Merges an update into properties: null values erase their key. Returns the keys whose stored
// value actually changed, with their new values (null for removed).
Properties MergeProperties(Properties& target, const Properties& update);

}  // namespace arena::net
