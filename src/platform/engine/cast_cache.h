// Remembers what dynamic_cast gives for each concrete type, so that the engine's look-ups by
// type (components of an object, systems of a world) cost a table probe instead of the C++
// runtime's walk through the class tree, which compares type names at every step. One per world:
// a world runs on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace arena {

class CastCache {
public:
    // dynamic_cast<To*>(from), from a polymorphic pointer.
    template <class To, class From>
    To* Cast(From* from) {
        if (!from) return nullptr;
        // For one most-derived type and one place of the From part inside it, the cast always
        // lands at the same offset from the whole object (or always fails).
        const char* whole = static_cast<const char*>(dynamic_cast<const void*>(from));
        const std::ptrdiff_t place = reinterpret_cast<const char*>(from) - whole;
        const Entry& e = Find(&typeid(To), &typeid(*from), place);
        if (e.to) {
            if (!e.castable) return nullptr;
            return reinterpret_cast<To*>(const_cast<char*>(whole) + e.offset);
        }
        To* to = dynamic_cast<To*>(from);
        const std::ptrdiff_t offset = to ? reinterpret_cast<const char*>(to) - whole : 0;
        Insert(Entry{&typeid(To), &typeid(*from), place, offset, to != nullptr});
        return to;
    }

    size_t size() const { return count_; }

private:
    struct Entry {
        const std::type_info* to = nullptr;  // null: empty slot
        const std::type_info* from = nullptr;
        std::ptrdiff_t place = 0;
        std::ptrdiff_t offset = 0;
        bool castable = false;
    };

    static size_t Hash(const std::type_info* to, const std::type_info* from, std::ptrdiff_t place) {
        uint64_t h = reinterpret_cast<uintptr_t>(to) * 0x9E3779B97F4A7C15ull;
        h ^= reinterpret_cast<uintptr_t>(from) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint64_t>(place) * 0x165667B19E3779F9ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    const Entry& Find(const std::type_info* to, const std::type_info* from,
                      std::ptrdiff_t place) const {
        static const Entry kEmpty;
        if (slots_.empty()) return kEmpty;
        const size_t mask = slots_.size() - 1;
        for (size_t i = Hash(to, from, place) & mask;; i = (i + 1) & mask) {
            const Entry& e = slots_[i];
            if (!e.to || (e.to == to && e.from == from && e.place == place)) return e;
        }
    }

    void Insert(const Entry& entry) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        size_t i = Hash(entry.to, entry.from, entry.place) & mask;
        while (slots_[i].to)
            i = (i + 1) & mask;
        slots_[i] = entry;
        ++count_;
    }

    void Grow() {
        std::vector<Entry> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        count_ = 0;
        for (const Entry& e : old) {
            if (e.to) Insert(e);
        }
    }

    std::vector<Entry> slots_;  // open addressing, a power of two long, at most half full
    size_t count_ = 0;
};

}  // namespace arena
