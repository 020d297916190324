/*
 * Adds and subtracts stat blocks and converts them to and from JSON and content records. The
 * conversions walk the fields through one visitor, which hands over each key with a reference to
 * its member, while the two operators name the members themselves. Integer members wrap on
 * overflow and float members use plain float arithmetic. Reading JSON checks the kind of each
 * value present and, for integers, its range, and yields no block at all once a value is refused.
 */
#include "data/character_stats.h"

#include <charconv>
#include <cstdint>

#include "platform/engine/fields.h"

namespace arena {

namespace {

// One place lists the fields for arithmetic, JSON and content reading.
template <class Visitor>
void VisitFields(CharacterStats& s, Visitor&& v) {
    // A field added to the struct needs a line here to be written and read, and a line in both
    // operators below to be summed; the key is also the name in JSON and content.
    v("addMaxHp", s.addMaxHp);
    v("addMaxArmor", s.addMaxArmor);
    v("addMoveSpeed", s.addMoveSpeed);
    v("addWeaponDamageRate", s.addWeaponDamageRate);
    v("addReduceDamageRate", s.addReduceDamageRate);
    v("addArmorReduceDamage", s.addArmorReduceDamage);
    v("addExpRate", s.addExpRate);
    v("addScoreRate", s.addScoreRate);
    v("addHpRecoveryRate", s.addHpRecoveryRate);
    v("addArmorRecoveryRate", s.addArmorRecoveryRate);
    v("addDamageRateLeechHp", s.addDamageRateLeechHp);
}

// Integer fields wrap around like the 32-bit arithmetic of the wire format instead of overflowing.
int WrappingAdd(int a, int b) {
    // Signed overflow is undefined in C++, unsigned is not: 2147483647 + 1 becomes -2147483648.
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int WrappingNegate(int a) {
    // The lowest int has no positive counterpart and maps to itself, which still gives the right
    // wrapped result when added.
    return static_cast<int>(0u - static_cast<uint32_t>(a));
}

}  // namespace

CharacterStats operator+(const CharacterStats& a, const CharacterStats& b) {
    CharacterStats r;
    r.addMaxHp = WrappingAdd(a.addMaxHp, b.addMaxHp);
    r.addMaxArmor = WrappingAdd(a.addMaxArmor, b.addMaxArmor);
    r.addMoveSpeed = WrappingAdd(a.addMoveSpeed, b.addMoveSpeed);
    r.addWeaponDamageRate = a.addWeaponDamageRate + b.addWeaponDamageRate;
    r.addReduceDamageRate = a.addReduceDamageRate + b.addReduceDamageRate;
    r.addArmorReduceDamage = a.addArmorReduceDamage + b.addArmorReduceDamage;
    r.addExpRate = a.addExpRate + b.addExpRate;
    r.addScoreRate = a.addScoreRate + b.addScoreRate;
    r.addHpRecoveryRate = a.addHpRecoveryRate + b.addHpRecoveryRate;
    r.addArmorRecoveryRate = a.addArmorRecoveryRate + b.addArmorRecoveryRate;
    r.addDamageRateLeechHp = a.addDamageRateLeechHp + b.addDamageRateLeechHp;
    return r;
}

CharacterStats operator-(const CharacterStats& a, const CharacterStats& b) {
    CharacterStats r;
    r.addMaxHp = WrappingAdd(a.addMaxHp, WrappingNegate(b.addMaxHp));
    r.addMaxArmor = WrappingAdd(a.addMaxArmor, WrappingNegate(b.addMaxArmor));
    r.addMoveSpeed = WrappingAdd(a.addMoveSpeed, WrappingNegate(b.addMoveSpeed));
    r.addWeaponDamageRate = a.addWeaponDamageRate - b.addWeaponDamageRate;
    r.addReduceDamageRate = a.addReduceDamageRate - b.addReduceDamageRate;
    r.addArmorReduceDamage = a.addArmorReduceDamage - b.addArmorReduceDamage;
    r.addExpRate = a.addExpRate - b.addExpRate;
    r.addScoreRate = a.addScoreRate - b.addScoreRate;
    r.addHpRecoveryRate = a.addHpRecoveryRate - b.addHpRecoveryRate;
    r.addArmorRecoveryRate = a.addArmorRecoveryRate - b.addArmorRecoveryRate;
    r.addDamageRateLeechHp = a.addDamageRateLeechHp - b.addDamageRateLeechHp;
    return r;
}

// The double nearest the float's shortest decimal form, so 0.05f is written as 0.05 (and reads
// back as the same float).
static double ShortestDouble(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = 0;
    std::from_chars(buffer, result.ptr, out);
    return out;
}

nlohmann::json ToJson(const CharacterStats& stats) {
    nlohmann::json j = nlohmann::json::object();
    // The visitor takes a mutable reference, so it walks a copy of the const argument.
    CharacterStats copy = stats;
    VisitFields(copy, [&](const char* key, auto& value) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, float>) {
            j[key] = ShortestDouble(value);
        } else {
            j[key] = value;
        }
    });
    return j;
}

std::optional<CharacterStats> CharacterStatsFromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    CharacterStats s;
    bool ok = true;
    // A return inside the lambda ends just that field; the walk goes on and ok carries the failure
    // out.
    VisitFields(s, [&](const char* key, auto& value) {
        auto it = j.find(key);
        if (it == j.end()) return;
        using T = std::remove_reference_t<decltype(value)>;
        if constexpr (std::is_same_v<T, int>) {
            // An integer field refuses 5.0 as well as "5"; a float field accepts both 5 and 5.0.
            if (!it->is_number_integer()) {
                ok = false;
                return;
            }
            // Read at 64 bits so that 3000000000 is caught by the range check instead of being cut
            // down to an int.
            auto v = it->get<int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) {
                ok = false;
                return;
            }
            value = static_cast<int>(v);
        } else {
            if (!it->is_number()) {
                ok = false;
                return;
            }
            value = it->get<float>();
        }
    });
    if (!ok) return std::nullopt;
    return s;
}

std::optional<CharacterStats> CharacterStatsFromJsonText(const std::string& text) {
    // The false turns off exceptions, so malformed text comes back as a discarded value.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return CharacterStatsFromJson(j);
}

void ReadFields(FieldReader& r, CharacterStats& stats) {
    VisitFields(stats, [&](const char* key, auto& value) { r(key, value); });
}

}  // namespace arena
