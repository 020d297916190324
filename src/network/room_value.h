// Room-backed values declared once: a RoomValue is a match value kept in a room property, with
// its key, its type and what it reads when the room lacks the key or holds another type there.
// Only the master client writes. A value may keep a local copy: every write here updates it, and
// it is what the value reads without a room (the rule's clock, bot and end flags).
//
//     RoomValue<int32_t> matchKill_{"rMK"};                               // falls back to 0
//     RoomValue<float> countdown_{"rCD", 0, RoomValue<float>::kLocalCopy};  // falls back to the
//     copy int MatchKill() const { return matchKill_.Get(); } void SetMatchKill(int v) {
//     matchKill_.Set(v); }
#pragma once

#include "network/room_access.h"

namespace arena {

template <class T>
class RoomValue {
public:
    enum Copy { kNoLocalCopy, kLocalCopy };

    explicit RoomValue(const char* key, T fallback = T{}, Copy copy = kNoLocalCopy)
        : key_(key), local_(fallback), keepsLocalCopy_(copy == kLocalCopy) {}

    const char* key() const { return key_; }
    T Get() const { return GetRoomProperty<T>(key_, local_); }
    // Master client only; outside a room only the local copy changes.
    void Set(T value) {
        if (!IsMasterClient()) return;
        SetRoomProperty(key_, net::NetValue(value));
        if (keepsLocalCopy_) local_ = value;
    }
    // The local copy (or the fallback), whatever the room holds.
    const T& local() const { return local_; }

private:
    const char* key_;
    T local_;
    bool keepsLocalCopy_;
};

}  // namespace arena
