/*
 * Names, converts, prints and merges the values used in properties and remote calls. The code
 * switches on type(), which is the index of the variant's current alternative, so ValueType must
 * list its kinds in the same order as NetValue::Storage. MergeProperties() compares and stores
 * whole values without converting them.
 */
#include "platform/net/net_value.h"

#include <cstdio>

namespace arena::net {

const char* ValueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Null:
            return "null";
        case ValueType::Bool:
            return "bool";
        case ValueType::Byte:
            return "byte";
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
        case ValueType::Vector3:
            return "vector3";
        case ValueType::IntArray:
            return "int[]";
        case ValueType::Array:
            return "object[]";
    }
    return "unknown";
}

// Bools and other kinds return false and leave out untouched. A float loses its fraction towards
// zero: 2.9 gives 2 and -2.9 gives -2.
bool NetValue::AsInt(int32_t& out) const {
    if (auto* i = Get<int32_t>()) {
        out = *i;
    } else if (auto* b = Get<uint8_t>()) {
        out = *b;
    } else if (auto* f = Get<float>()) {
        out = static_cast<int32_t>(*f);
    } else {
        return false;
    }
    return true;
}

bool NetValue::AsFloat(float& out) const {
    if (auto* f = Get<float>()) {
        out = *f;
    } else if (auto* i = Get<int32_t>()) {
        // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
        out = static_cast<float>(*i);
    } else if (auto* b = Get<uint8_t>()) {
        out = *b;
    } else {
        return false;
    }
    return true;
}

// An int array prints as "int[] [1, 2]", while an object array names each element's type, as in
// "object[] [int 1, null]". Quotes inside a string are not escaped.
std::string Describe(const NetValue& v) {
    std::string out = ValueTypeName(v.type());
    // Large enough for the longest case, a vector: three %g floats of at most 12 characters plus
    // punctuation stay under 50.
    char buf[96];
    // The unchecked dereferences of Get() below hold because the case already fixes the stored
    // type.
    switch (v.type()) {
        case ValueType::Null:
            break;
        case ValueType::Bool:
            out += *v.Get<bool>() ? " true" : " false";
            break;
        case ValueType::Byte:
            out.append(" ").append(std::to_string(*v.Get<uint8_t>()));
            break;
        case ValueType::Int:
            out.append(" ").append(std::to_string(*v.Get<int32_t>()));
            break;
        case ValueType::Float:
            std::snprintf(buf, sizeof buf, " %g", static_cast<double>(*v.Get<float>()));
            out += buf;
            break;
        case ValueType::String:
            out.append(" \"").append(*v.Get<std::string>()).append("\"");
            break;
        case ValueType::Vector3: {
            auto p = *v.Get<glm::vec3>();
            std::snprintf(buf, sizeof buf, " (%g, %g, %g)", static_cast<double>(p.x),
                          static_cast<double>(p.y), static_cast<double>(p.z));
            out += buf;
            break;
        }
        case ValueType::IntArray: {
            out += " [";
            const auto& a = *v.Get<std::vector<int32_t>>();
            for (size_t i = 0; i < a.size(); ++i)
                out.append(i ? ", " : "").append(std::to_string(a[i]));
            out += "]";
            break;
        }
        case ValueType::Array: {
            out += " [";
            const auto& a = *v.Get<NetArray>();
            for (size_t i = 0; i < a.size(); ++i)
                out.append(i ? ", " : "").append(Describe(a[i]));
            out += "]";
            break;
        }
    }
    return out;
}

// With target {a: 1, b: 2} and update {a: 1, b: null, c: 3, d: null}, target becomes {a: 1, c: 3}
// and the result is {b: null, c: 3}. The equal a and the absent d are not reported.
Properties MergeProperties(Properties& target, const Properties& update) {
    Properties changed;
    for (const auto& [key, value] : update) {
        auto it = target.find(key);
        if (value.IsNull()) {
            if (it != target.end()) {
                target.erase(it);
                changed[key] = NetValue();
            }
        } else if (it == target.end() || !(it->second == value)) {
            // Equality includes the type, so replacing byte 1 with int 1 counts as a change.
            target[key] = value;
            changed[key] = value;
        }
    }
    return changed;
}

}  // namespace arena::net
