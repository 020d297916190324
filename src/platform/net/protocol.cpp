// The codec. Each message's layout is written once, in a Fields() overload that both the
// writer and the reader walk, so the two directions cannot drift apart.
#include "platform/net/protocol.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace arena::net {

namespace {

// Carries a failure out of any depth of nested layout code. Encode, EncodedSize and Decode catch
// it and turn it into false, 0 or an error text, so it stays inside this codec.
struct CodecError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& what) {
    throw CodecError(what);
}

// Appends the wire form to a vector it does not own. Its methods bear the same names as the
// Reader's, so one Fields() template compiles against both; a method added to one class and used
// in a layout is needed in the other as well.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    // A compile-time constant, so that if constexpr drops the branch of the other direction, which
    // often would not even compile for this class.
    static constexpr bool kReading = false;

    void U8(const uint8_t& v) { out_.push_back(v); }
    void Bool(const bool& v) { out_.push_back(v ? 1 : 0); }
    void U16(const uint16_t& v) { Raw(&v, 2); }
    void I16(const int16_t& v) { Raw(&v, 2); }
    void U32(const uint32_t& v) { Raw(&v, 4); }
    void I32(const int32_t& v) { Raw(&v, 4); }
    void F32(const float& v) { Raw(&v, 4); }
    void Str(const std::string& s, size_t max, const char* what) {
        if (s.size() > max)
            Fail(std::string(what) + " longer than " + std::to_string(max) + " bytes");
        // The length goes first as 16 bits, then the bytes with no terminator: "abc" is 03 00 61
        // 62 63.
        Count(s.size(), max, what);
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void Bytes(const std::vector<uint8_t>& b, size_t max, const char* what) {
        Count(b.size(), max, what);
        out_.insert(out_.end(), b.begin(), b.end());
    }
    void Count(size_t n, size_t max, const char* what) {
        if (n > max)
            Fail(std::string(what) + " count " + std::to_string(n) + " over " +
                 std::to_string(max));
        // Narrowed only after the bound check. A bound passed in has to stay at or below 65535, or
        // a larger count would lose its high bits here.
        uint16_t c = static_cast<uint16_t>(n);
        U16(c);
    }
    // A count that fits a byte (its bound is below 256).
    void Count8(size_t n, size_t max, const char* what) {
        if (n > max)
            Fail(std::string(what) + " count " + std::to_string(n) + " over " +
                 std::to_string(max));
        out_.push_back(static_cast<uint8_t>(n));
    }
    // Seven bits a byte, low first, the top bit set on all but the last; as short as it goes.
    void Var(const uint32_t& v) {
        uint32_t rest = v;
        // For 300 (binary 10 0101100) the loop writes AC, the low seven bits with the top bit set,
        // and leaves 2, which goes out as the last byte 02. Zero skips the loop and is the single
        // byte 00.
        while (rest >= 0x80) {
            out_.push_back(static_cast<uint8_t>(rest | 0x80));
            rest >>= 7;
        }
        out_.push_back(static_cast<uint8_t>(rest));
    }
    // The sign is not folded in: a negative number goes as its two's complement and takes five
    // bytes (-1 is FF FF FF FF 0F), so this suits ids that are small and positive.
    void VarI32(const int32_t& v) { Var(static_cast<uint32_t>(v)); }
    void Bytes8(const std::vector<uint8_t>& b, size_t max, const char* what) {
        Count8(b.size(), max, what);
        out_.insert(out_.end(), b.begin(), b.end());
    }
    template <class C>
    size_t Size8(const C& c, size_t max, const char* what) {
        Count8(c.size(), max, what);
        return c.size();
    }
    // Containers: the writer reports the size, the reader sets it.
    template <class C>
    size_t Size(const C& c, size_t max, const char* what) {
        Count(c.size(), max, what);
        return c.size();
    }
    // Measures the whole vector, with whatever stood in it before this message. Encode therefore
    // gives the Writer an empty one.
    void Check() {
        if (out_.size() > kMaxMessageBytes)
            Fail("message longer than " + std::to_string(kMaxMessageBytes));
    }

private:
    void Raw(const void* p, size_t n) {
        // Little-endian hosts only (x86-64, arm64): the bytes are the wire form.
        static_assert(std::endian::native == std::endian::little);
        auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    std::vector<uint8_t>& out_;
};

// Walks a span it does not own, so the bytes must outlive it. Each read first checks the bytes
// left and then moves pos_, so pos_ never passes the end and Remaining() cannot wrap below zero.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}
    static constexpr bool kReading = true;

    void U8(uint8_t& v) { Raw(&v, 1, "byte"); }
    void Bool(bool& v) {
        uint8_t b;
        Raw(&b, 1, "bool");
        // Only 0 and 1 pass, so a bool has one wire form, and a stray byte shows up here as an
        // error instead of counting as true.
        if (b > 1) Fail("bool byte " + std::to_string(b));
        v = b == 1;
    }
    void U16(uint16_t& v) { Raw(&v, 2, "u16"); }
    void I16(int16_t& v) { Raw(&v, 2, "i16"); }
    void U32(uint32_t& v) { Raw(&v, 4, "u32"); }
    void I32(int32_t& v) { Raw(&v, 4, "i32"); }
    void F32(float& v) { Raw(&v, 4, "float"); }
    void Str(std::string& s, size_t max, const char* what) {
        size_t n = ReadCount(max, what);
        // Checked before the copy: the count has passed its bound, but that says nothing of how
        // many bytes really follow.
        Need(n, what);
        s.assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
        pos_ += n;
    }
    void Bytes(std::vector<uint8_t>& b, size_t max, const char* what) {
        size_t n = ReadCount(max, what);
        Need(n, what);
        b.assign(in_.begin() + static_cast<ptrdiff_t>(pos_),
                 in_.begin() + static_cast<ptrdiff_t>(pos_ + n));
        pos_ += n;
    }
    void Var(uint32_t& v) {
        v = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t b;
            Raw(&b, 1, "number");
            // Four groups of seven fill 28 bits, so the fifth byte has room for four more. The
            // test also refuses a fifth byte with its continuation bit set, which is what ends the
            // loop after five bytes at the latest.
            if (shift == 28 && b > 0x0f) Fail("number over 32 bits");
            v |= static_cast<uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                // One form per number: no trailing zero groups.
                if (b == 0 && shift > 0) Fail("number longer than its value needs");
                return;
            }
        }
    }
    void VarI32(int32_t& v) {
        uint32_t u;
        Var(u);
        v = static_cast<int32_t>(u);
    }
    void Count8(size_t& n, size_t max, const char* what) {
        uint8_t c;
        Raw(&c, 1, what);
        if (c > max)
            Fail(std::string(what) + " count " + std::to_string(c) + " over " +
                 std::to_string(max));
        n = c;
    }
    void Bytes8(std::vector<uint8_t>& b, size_t max, const char* what) {
        size_t n = 0;
        Count8(n, max, what);
        Need(n, what);
        b.assign(in_.begin() + static_cast<ptrdiff_t>(pos_),
                 in_.begin() + static_cast<ptrdiff_t>(pos_ + n));
        pos_ += n;
    }
    template <class C>
    size_t Size8(C& c, size_t max, const char* what) {
        size_t n = 0;
        Count8(n, max, what);
        // Tested before the resize, so a short message cannot ask for more elements than it has
        // bytes. This needs each element to take at least one byte, as in the layouts that call
        // it.
        if (n > Remaining())
            Fail(std::string(what) + " count " + std::to_string(n) + " beyond message end");
        c.clear();
        c.resize(n);
        return n;
    }
    template <class C>
    size_t Size(C& c, size_t max, const char* what) {
        size_t n = ReadCount(max, what);
        // Every element takes at least one byte: a count beyond the bytes left is a lie.
        if (n > Remaining())
            Fail(std::string(what) + " count " + std::to_string(n) + " beyond message end");
        // Cleared first so that resize makes every element anew and nothing of an earlier content
        // shows through in a field the layout leaves alone.
        c.clear();
        c.resize(n);
        return n;
    }
    size_t Remaining() const { return in_.size() - pos_; }
    // Nothing to do here: Decode tests the message length before it makes a Reader. The method
    // exists to match the Writer's.
    void Check() {}

private:
    size_t ReadCount(size_t max, const char* what) {
        uint16_t c;
        Raw(&c, 2, what);
        if (c > max)
            Fail(std::string(what) + " count " + std::to_string(c) + " over " +
                 std::to_string(max));
        return c;
    }
    void Need(size_t n, const char* what) {
        // Compares with the bytes left rather than adding n to pos_, so that a large n cannot
        // overflow the sum.
        if (n > Remaining()) Fail(std::string("truncated ") + what);
    }
    void Raw(void* p, size_t n, const char* what) {
        Need(n, what);
        // Copied rather than cast, since a field may start at any offset and need not be aligned
        // for its type.
        std::memcpy(p, in_.data() + pos_, n);
        pos_ += n;
    }
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
};

// ---- values ----

template <class A, class T>
void Value(A& a, T& v, size_t depth);

// Array and Value call each other for nested arrays, hence the declaration of Value above. The
// depth grows by one per level, and Value tests it before it comes here.
template <class A, class T>
void Array(A& a, T& arr, size_t depth) {
    size_t n = a.Size(arr, kMaxArrayCount, "array");
    for (size_t i = 0; i < n; ++i)
        Value(a, arr[i], depth + 1);
}

// A value's tag on the wire. A bool is its tag alone, and an int takes the fewest bytes that
// hold it: one form per value, as the decoder insists.
enum WireTag : uint8_t {
    // These numbers are the wire form itself: giving one a new meaning or value makes the two ends
    // misread each other unless both change together.
    kNullTag = 0,
    kFalseTag = 1,
    kByteTag = 2,
    kIntTag = 3,  // beyond 16 bits
    kFloatTag = 4,
    kStringTag = 5,
    kVector3Tag = 6,
    kIntArrayTag = 7,
    kArrayTag = 8,
    kTrueTag = 9,
    kInt8Tag = 10,
    kInt16Tag = 11,
};

uint8_t TagOf(const NetValue& v) {
    switch (v.type()) {
        case ValueType::Null:
            return kNullTag;
        case ValueType::Bool:
            return *v.Get<bool>() ? kTrueTag : kFalseTag;
        case ValueType::Byte:
            return kByteTag;
        case ValueType::Int: {
            // The smallest form that holds the number: 100 gets the 8-bit tag, 300 the 16-bit one
            // and 40000 the 32-bit one. The reader refuses wider forms by the same ranges, so the
            // two have to change together.
            int32_t i = *v.Get<int32_t>();
            if (i >= INT8_MIN && i <= INT8_MAX) return kInt8Tag;
            if (i >= INT16_MIN && i <= INT16_MAX) return kInt16Tag;
            return kIntTag;
        }
        case ValueType::Float:
            return kFloatTag;
        case ValueType::String:
            return kStringTag;
        case ValueType::Vector3:
            return kVector3Tag;
        case ValueType::IntArray:
            return kIntArrayTag;
        case ValueType::Array:
            return kArrayTag;
    }
    return kNullTag;
}

// Writes or reads one tagged value. The short forms are finished at once in either direction; the
// others go on to the visit at the end, which both directions share. For example, true is 09, the
// int 5 is 0A 05, 300 is 0B 2C 01 and 70000 is 03 70 11 01 00.
template <class A, class T>
void Value(A& a, T& v, size_t depth) {
    // When reading, this is only the tag of what v held before; the next line replaces it with the
    // one from the message.
    uint8_t tag = TagOf(v);
    a.U8(tag);
    if constexpr (A::kReading) {
        switch (tag) {
            case kNullTag:
                v.value = std::monostate{};
                return;
            case kFalseTag:
            case kTrueTag:
                v.value = tag == kTrueTag;
                return;
            case kInt8Tag: {
                uint8_t b;
                a.U8(b);
                // By way of int8_t so that the sign is kept: FF becomes -1, where a direct cast
                // would give 255.
                v.value = static_cast<int32_t>(static_cast<int8_t>(b));
                return;
            }
            case kInt16Tag: {
                int16_t i;
                a.I16(i);
                // The int 5 as 0B 05 00 is refused, since the 8-bit form holds it. Equal values
                // thus have equal bytes.
                if (i >= INT8_MIN && i <= INT8_MAX) Fail("int longer than its value needs");
                v.value = static_cast<int32_t>(i);
                return;
            }
            case kIntTag: {
                int32_t i;
                a.I32(i);
                if (i >= INT16_MIN && i <= INT16_MAX) Fail("int longer than its value needs");
                v.value = i;
                return;
            }
            case kByteTag:
                // From here on a case only picks the type the variant holds; the visit below then
                // finds that type and reads its content.
                v.value = uint8_t{0};
                break;
            case kFloatTag:
                v.value = 0.0f;
                break;
            case kStringTag:
                v.value = std::string();
                break;
            case kVector3Tag:
                v.value = glm::vec3(0);
                break;
            case kIntArrayTag:
                v.value = std::vector<int32_t>();
                break;
            case kArrayTag:
                v.value = NetArray();
                break;
            default:
                Fail("unknown value type " + std::to_string(tag));
        }
    } else {
        if (tag == kFalseTag || tag == kTrueTag || tag == kNullTag) return;
        if (tag == kInt8Tag) {
            // The cast to int8_t loses nothing, as TagOf gives this tag only to numbers from -128
            // to 127. The unsigned byte carries the bits: -1 goes out as FF.
            uint8_t b = static_cast<uint8_t>(static_cast<int8_t>(*v.template Get<int32_t>()));
            a.U8(b);
            return;
        }
        if (tag == kInt16Tag) {
            int16_t i = static_cast<int16_t>(*v.template Get<int32_t>());
            a.I16(i);
            return;
        }
    }
    // Chooses the layout by the type now in the variant. Null and bool have returned above, so
    // they need no branch here, and an int that gets this far is one beyond 16 bits.
    std::visit(
        [&](auto& x) {
            using X = std::remove_cvref_t<decltype(x)>;
            if constexpr (std::is_same_v<X, uint8_t>) {
                a.U8(x);
            } else if constexpr (std::is_same_v<X, int32_t>) {
                a.I32(x);
            } else if constexpr (std::is_same_v<X, float>) {
                a.F32(x);
            } else if constexpr (std::is_same_v<X, std::string>) {
                a.Str(x, kMaxTextBytes, "string value");
            } else if constexpr (std::is_same_v<X, glm::vec3>) {
                a.F32(x.x);
                a.F32(x.y);
                a.F32(x.z);
            } else if constexpr (std::is_same_v<X, std::vector<int32_t>>) {
                size_t n = a.Size(x, kMaxArrayCount, "int array");
                for (size_t i = 0; i < n; ++i)
                    a.I32(x[i]);
            } else if constexpr (std::is_same_v<X, NetArray>) {
                // A top-level value has depth 0, an element of its array depth 1, and so on. The
                // test comes before the array's own count is handled, so it bounds the recursion
                // in both directions.
                if (depth >= kMaxArrayDepth)
                    Fail("object arrays nested deeper than " + std::to_string(kMaxArrayDepth));
                Array(a, x, depth);
            }
        },
        v.value);
}

// Like Args below, but with a 16-bit count in front; the two are not interchangeable on the wire
// even for the same values.
template <class A>
void Values(A& a, NetArray& args, size_t max, const char* what) {
    size_t n = a.Size(args, max, what);
    for (size_t i = 0; i < n; ++i)
        Value(a, args[i], 0);
}

// Remote-call arguments: a byte count, then the values.
template <class A>
void Args(A& a, NetArray& args) {
    size_t n = a.Size8(args, kMaxArgumentCount, "argument");
    for (size_t i = 0; i < n; ++i)
        Value(a, args[i], 0);
}

// A remote call's method: its number in the room's method table (1 up), or 0 and its name.
template <class A>
void Method(A& a, std::string& name, uint16_t& index) {
    // Widened to the type Var takes, so that the bound can be tested before the number is narrowed
    // again: 65537 would otherwise turn into method 1.
    uint32_t k = index;
    a.Var(k);
    if (k > kMaxRoomMethods) Fail("method number " + std::to_string(k) + " over the table");
    index = static_cast<uint16_t>(k);
    if (k == 0) {
        a.Str(name, kMaxMethodBytes, "method name");
    } else if constexpr (A::kReading) {
        // A numbered call brings no name. Clearing the field keeps an old one from passing for it;
        // the receiver has to find the name through the number.
        name.clear();
    }
}

// A keyed table cannot be resized and then filled by index, as Size does for lists, so here the
// two directions are written apart. Both must keep the same layout: a 16-bit count, then each key
// followed by its value.
template <class A, class P>
void Props(A& a, P& props) {
    if constexpr (A::kReading) {
        uint16_t n;
        a.U16(n);
        if (n > kMaxPropertyCount)
            Fail("property count " + std::to_string(n) + " over " +
                 std::to_string(kMaxPropertyCount));
        props.clear();
        // Pairs are added one at a time, so a count larger than the message holds needs no test of
        // its own: the first missing key fails as truncated.
        for (uint16_t i = 0; i < n; ++i) {
            std::string key;
            a.Str(key, kMaxNameBytes, "property key");
            NetValue value;
            Value(a, value, 0);
            // Keys come sorted, as the encoder writes them: one form per table.
            if (!props.empty() && !(props.rbegin()->first < key))
                Fail("property keys out of order or repeated");
            // The order test has shown that this key belongs after the last one, so the end is the
            // exact place for it and no search is needed.
            props.emplace_hint(props.end(), std::move(key), std::move(value));
        }
    } else {
        a.Count(props.size(), kMaxPropertyCount, "property");
        for (auto& [key, value] : props) {
            a.Str(key, kMaxNameBytes, "property key");
            // Value takes a mutable reference for the reader's sake; on the writing side it leaves
            // the value as it is. EncodedSize passes a const table through here.
            Value(a, const_cast<NetValue&>(value), 0);
        }
    }
}

template <class A, class S>
void Strings(A& a, S& list, size_t maxCount, size_t maxBytes, const char* what) {
    size_t n = a.Size(list, maxCount, what);
    for (size_t i = 0; i < n; ++i)
        a.Str(list[i], maxBytes, what);
}

// One byte, accepted from 0 up to maxValue. The callers pass the highest enumerator they allow, so
// one added beyond it is refused, in both directions, until the call names the new highest.
template <class A, class E>
void Enum8(A& a, E& e, uint8_t maxValue, const char* what) {
    uint8_t v = static_cast<uint8_t>(e);
    a.U8(v);
    if (v > maxValue) Fail(std::string("unknown ") + what + " " + std::to_string(v));
    e = static_cast<E>(v);
}

// A bool for presence, then the value only if there is one. Unset and false therefore differ: an
// unset bool is 00, while one set to false is 01 00.
template <class A, class T, class F>
void Optional(A& a, std::optional<T>& o, F field) {
    bool has = o.has_value();
    a.Bool(has);
    if (has) {
        // Gives the field a default value to read into; without it the dereference below would
        // have no object.
        if constexpr (A::kReading) o.emplace();
        field(*o);
    } else {
        o.reset();
    }
}

template <class A>
void Vec(A& a, glm::vec3& v) {
    a.F32(v.x);
    a.F32(v.y);
    a.F32(v.z);
}
template <class A>
void Quat(A& a, std::array<float, 4>& q) {
    for (auto& f : q)
        a.F32(f);
}

// Used by both JoinedRoom and PlayerJoined, so a field added here changes the layout of both
// messages.
template <class A>
void Player(A& a, PlayerInfo& p) {
    a.I32(p.actor);
    a.Str(p.nickname, kMaxNameBytes, "nickname");
    a.Str(p.userId, kMaxNameBytes, "user id");
    Props(a, p.properties);
    a.Bool(p.inactive);
}

// The state is carried as plain bytes with a length, whatever the component wrote. View id 1001
// with a 12-byte state takes 15 bytes: E9 07 for the id, 0C for the length, then the state.
template <class A>
void Entries(A& a, std::vector<SerializeEntry>& entries) {
    size_t n = a.Size8(entries, kMaxSerializeEntries, "serialize entry");
    for (size_t i = 0; i < n; ++i) {
        a.VarI32(entries[i].viewId);
        a.Bytes8(entries[i].state, kMaxSerializeBytes, "object state");
    }
}

// ---- message layouts ----

template <class A>
void Fields(A& a, Hello& m) {
    // Has to stay the first field and two bytes wide in every version, since it is what tells a
    // reader whether it can understand the rest.
    a.U16(m.version);
    // A client of another version may lay out the rest differently: stop here and let the
    // server refuse it by version.
    if (A::kReading && m.version != kProtocolVersion) {
        m.appId.clear();
        return;
    }
    a.Str(m.appId, kMaxNameBytes, "app id");
    a.Str(m.nickname, kMaxNameBytes, "nickname");
    a.Str(m.userId, kMaxNameBytes, "user id");
}
// A message without fields is its opcode alone; Decode refuses one with bytes after it.
template <class A>
void Fields(A&, JoinLobby&) {}
template <class A>
void Fields(A&, LeaveLobby&) {}
template <class A>
void Fields(A& a, CreateRoom& m) {
    a.Str(m.name, kMaxNameBytes, "room name");
    a.U8(m.options.maxPlayers);
    a.Bool(m.options.isOpen);
    a.Bool(m.options.isVisible);
    a.Bool(m.options.publishUserId);
    Strings(a, m.options.lobbyKeys, kMaxLobbyKeys, kMaxNameBytes, "lobby key");
    Props(a, m.options.initialProperties);
    a.U16(m.options.reconnectGrace);
}
template <class A>
void Fields(A& a, JoinRoom& m) {
    a.Str(m.name, kMaxNameBytes, "room name");
}
template <class A>
void Fields(A& a, JoinRandomRoom& m) {
    Props(a, m.expected);
    a.U8(m.maxPlayers);
}
template <class A>
void Fields(A&, LeaveRoom&) {}
template <class A>
void Fields(A& a, SetRoomProperties& m) {
    Props(a, m.properties);
}
template <class A>
void Fields(A& a, SetPlayerProperties& m) {
    a.I32(m.actor);
    Props(a, m.properties);
}
template <class A>
void Fields(A& a, SetNickname& m) {
    a.Str(m.nickname, kMaxNameBytes, "nickname");
}
// Carries only the options to change. After the opcode, closing the room and leaving the rest
// alone is 00 01 00 00: no player limit, isOpen present and false, no visibility.
template <class A>
void Fields(A& a, SetRoomOptions& m) {
    Optional(a, m.maxPlayers, [&](uint8_t& v) { a.U8(v); });
    Optional(a, m.isOpen, [&](bool& v) { a.Bool(v); });
    Optional(a, m.isVisible, [&](bool& v) { a.Bool(v); });
}
template <class A>
void Fields(A& a, SetMasterClient& m) {
    a.I32(m.actor);
}
template <class A>
void Fields(A& a, Rpc& m) {
    // Must come first: ReliableLane reads the view id straight after the opcode, without decoding
    // the message.
    a.VarI32(m.viewId);
    Method(a, m.method, m.methodIndex);
    // Goes before the actor because the reader needs the target to know whether an actor follows.
    Enum8(a, m.target, static_cast<uint8_t>(RpcTarget::Actor), "remote-call target");
    // The one actor of a call to one actor; no other call has one.
    if (m.target == RpcTarget::Actor) {
        a.VarI32(m.targetActor);
    } else if constexpr (A::kReading) {
        m.targetActor = 0;
    }
    Args(a, m.args);
}
template <class A>
void Fields(A& a, Instantiate& m) {
    // Four fixed bytes right behind the opcode, where ReliableLane looks for them. Destroy and
    // DestroyEvent keep their id in the same place.
    a.I32(m.viewId);
    a.Str(m.templateName, kMaxTemplateBytes, "template name");
    Vec(a, m.position);
    Quat(a, m.rotation);
    a.Bool(m.roomOwned);
    Values(a, m.data, kMaxArgumentCount, "instantiation data");
}
template <class A>
void Fields(A& a, Destroy& m) {
    a.I32(m.viewId);
}
template <class A>
void Fields(A& a, LoadLevel& m) {
    a.Str(m.scene, kMaxTemplateBytes, "scene name");
}
template <class A>
void Fields(A& a, Serialize& m) {
    a.U32(m.timeMs);
    Entries(a, m.entries);
}
template <class A>
void Fields(A& a, Ping& m) {
    a.U32(m.clientTimeMs);
}

template <class A>
void Fields(A& a, RejoinRoom& m) {
    a.Str(m.roomName, kMaxNameBytes, "room name");
    a.I32(m.actor);
    // The constant is an upper bound, not a set length: a 16-bit count goes in front and a shorter
    // token decodes as well.
    a.Bytes(m.token, kReconnectTokenBytes, "reconnect token");
}
template <class A>
void Fields(A& a, EnterRoom& m) {
    a.Str(m.ticket, kMaxNameBytes, "ticket");
}

template <class A>
void Fields(A& a, Welcome& m) {
    a.Str(m.region, kMaxNameBytes, "region");
    a.Str(m.userId, kMaxNameBytes, "user id");
}
template <class A>
void Fields(A& a, Refused& m) {
    Enum8(a, m.code, static_cast<uint8_t>(RefuseCode::Kicked), "refuse code");
    a.Str(m.reason, kMaxTextBytes, "reason");
}
template <class A>
void Fields(A&, JoinedLobby&) {}
template <class A>
void Fields(A&, LeftLobby&) {}
template <class A>
void Fields(A& a, RoomList& m) {
    size_t n = a.Size(m.rooms, kMaxRoomListCount, "room");
    for (size_t i = 0; i < n; ++i) {
        auto& r = m.rooms[i];
        a.Str(r.name, kMaxNameBytes, "room name");
        a.U8(r.playerCount);
        a.U8(r.maxPlayers);
        a.Bool(r.isOpen);
        Props(a, r.lobbyProperties);
    }
}
template <class A>
void Fields(A& a, AppStats& m) {
    a.I32(m.players);
    a.I32(m.playersInRooms);
    a.I32(m.playersOnMaster);
    a.I32(m.rooms);
}
template <class A>
void Fields(A& a, OperationFailed& m) {
    Enum8(a, m.operation, static_cast<uint8_t>(Operation::RejoinRoom), "operation");
    // Goes through a signed 16-bit number and, unlike the Enum8 fields, is not held to a range, so
    // a code without an enumerator still arrives with its number.
    int16_t code = static_cast<int16_t>(m.code);
    a.I16(code);
    m.code = static_cast<ErrorCode>(code);
    a.Str(m.message, kMaxTextBytes, "message");
}
template <class A>
void Fields(A& a, JoinedRoom& m) {
    a.Str(m.roomName, kMaxNameBytes, "room name");
    a.Str(m.address, kMaxTemplateBytes, "room address");
    a.Bool(m.created);
    a.I32(m.localActor);
    a.I32(m.masterActor);
    a.U8(m.maxPlayers);
    a.Bool(m.isOpen);
    a.Bool(m.isVisible);
    Strings(a, m.lobbyKeys, kMaxLobbyKeys, kMaxNameBytes, "lobby key");
    Props(a, m.properties);
    // In the reader this also sizes the list, so the loop below fills players that already exist.
    size_t n = a.Size(m.players, kMaxPlayersPerRoom, "player");
    for (size_t i = 0; i < n; ++i)
        Player(a, m.players[i]);
    a.Str(m.level, kMaxTemplateBytes, "level");
    a.U16(m.reconnectGrace);
    a.Bytes(m.reconnectToken, kReconnectTokenBytes, "reconnect token");
}
template <class A>
void Fields(A&, LeftRoom&) {}
template <class A>
void Fields(A& a, PlayerJoined& m) {
    Player(a, m.player);
}
template <class A>
void Fields(A& a, PlayerLeft& m) {
    a.I32(m.actor);
}
template <class A>
void Fields(A& a, MasterChanged& m) {
    a.I32(m.actor);
}
template <class A>
void Fields(A& a, PlayerInactive& m) {
    a.I32(m.actor);
}
template <class A>
void Fields(A& a, PlayerRejoined& m) {
    a.I32(m.actor);
}
template <class A>
void Fields(A& a, RoomPropertiesChanged& m) {
    a.I32(m.sender);
    Props(a, m.properties);
}
template <class A>
void Fields(A& a, PlayerPropertiesChanged& m) {
    a.I32(m.sender);
    a.I32(m.actor);
    Props(a, m.properties);
}
template <class A>
void Fields(A& a, NicknameChanged& m) {
    a.I32(m.actor);
    a.Str(m.nickname, kMaxNameBytes, "nickname");
}
template <class A>
void Fields(A& a, RoomOptionsChanged& m) {
    a.U8(m.maxPlayers);
    a.Bool(m.isOpen);
    a.Bool(m.isVisible);
}
template <class A>
void Fields(A& a, RpcEvent& m) {
    // The sender and then the view id, both of variable length, have to lead the message:
    // ReliableLane skips the first to reach the second.
    a.VarI32(m.sender);
    a.VarI32(m.viewId);
    Method(a, m.method, m.methodIndex);
    Args(a, m.args);
}
template <class A>
void Fields(A& a, InstantiateEvent& m) {
    // Owner and creator take four bytes each, which puts the view id at offset 9 with the opcode
    // counted. ReliableLane relies on that offset, so neither may become a variable-length number.
    a.I32(m.owner);
    a.I32(m.creator);
    a.I32(m.viewId);
    a.Str(m.templateName, kMaxTemplateBytes, "template name");
    Vec(a, m.position);
    Quat(a, m.rotation);
    Values(a, m.data, kMaxArgumentCount, "instantiation data");
}
template <class A>
void Fields(A& a, DestroyEvent& m) {
    a.I32(m.viewId);
}
template <class A>
void Fields(A& a, LevelEvent& m) {
    a.Str(m.scene, kMaxTemplateBytes, "scene name");
}
template <class A>
void Fields(A& a, SerializeEvent& m) {
    a.VarI32(m.sender);
    a.U32(m.timeMs);
    Entries(a, m.entries);
}
// Several senders' events in one message. Each uses the layout of a single SerializeEvent, without
// an opcode of its own.
template <class A>
void Fields(A& a, SerializeEvents& m) {
    size_t n = a.Size8(m.events, kMaxSerializeSenders, "state sender");
    for (size_t i = 0; i < n; ++i)
        Fields(a, m.events[i]);
}
template <class A>
void Fields(A& a, MethodNames& m) {
    a.U16(m.first);
    // Number 0 is taken: in Method it means that the call brings its name instead.
    if (m.first == 0) Fail("method numbers start at 1");
    Strings(a, m.names, kMaxRoomMethods, kMaxMethodBytes, "method name");
    // The names take consecutive numbers, so the last one has first - 1 + count: three names from
    // 5 on end at 7. That number has to fit the table, just as Method demands of a call.
    if (m.first - 1 + m.names.size() > kMaxRoomMethods) Fail("method numbers over the table");
}
template <class A>
void Fields(A& a, Pong& m) {
    a.U32(m.clientTimeMs);
    a.U32(m.serverTimeMs);
}
template <class A>
void Fields(A& a, RoomRoute& m) {
    Enum8(a, m.operation, static_cast<uint8_t>(Operation::RejoinRoom), "operation");
    a.Str(m.roomName, kMaxNameBytes, "room name");
    a.Str(m.address, kMaxTemplateBytes, "room address");
    a.Str(m.ticket, kMaxNameBytes, "ticket");
}
// Here because std::visit needs an overload for every alternative of Message. Encode turns the
// empty message away by its index, and MakeByOpcode does not create it.
template <class A>
void Fields(A&, std::monostate&) {
    Fail("empty message");
}

// Opcode table, built from the one list.
struct OpcodeInfo {
    uint8_t code;
    const char* name;
};
#define ARENA_NET_MESSAGE_INFO(name, code) OpcodeInfo{code, #name},
// Entry i describes alternative i of Message: OpcodeOf and MessageName look up by the variant's
// index and MakeByOpcode creates by it, so both must keep the same order.
constexpr OpcodeInfo kOpcodes[] = {ARENA_NET_MESSAGES(ARENA_NET_MESSAGE_INFO)};
#undef ARENA_NET_MESSAGE_INFO
constexpr size_t kMessageKinds = std::size(kOpcodes);
#define ARENA_NET_OPCODE(name, code) k##name##Op = code,
// Makes one constant per message, such as kRpcOp, for the switch in ReliableLane.
enum Opcode : uint8_t { ARENA_NET_MESSAGES(ARENA_NET_OPCODE) };
#undef ARENA_NET_OPCODE
// The one alternative more is the empty message, whose index is kMessageKinds; the functions below
// tell it by that. The check compares counts, not order.
static_assert(kMessageKinds + 1 == std::variant_size_v<Message>);

// Emplacing by index needs a compile-time constant, so the table is walked by template recursion
// instead of a loop. On a match, out holds a fresh default message ready to be filled; for an
// unknown opcode it stays as it was.
template <size_t I = 0>
bool MakeByOpcode(uint8_t code, Message& out) {
    if constexpr (I < kMessageKinds) {
        if (kOpcodes[I].code == code) {
            out.emplace<I>();
            return true;
        }
        return MakeByOpcode<I + 1>(code, out);
    } else {
        return false;
    }
}

}  // namespace

const char* RefuseCodeName(RefuseCode code) {
    switch (code) {
        case RefuseCode::None:
            return "None";
        case RefuseCode::InvalidAppId:
            return "InvalidAppId";
        case RefuseCode::ProtocolMismatch:
            return "ProtocolMismatch";
        case RefuseCode::ServerFull:
            return "ServerFull";
        case RefuseCode::MalformedMessage:
            return "MalformedMessage";
        case RefuseCode::RateLimited:
            return "RateLimited";
        case RefuseCode::NotAuthenticated:
            return "NotAuthenticated";
        case RefuseCode::Kicked:
            return "Kicked";
    }
    // Reached for a number outside the enumerators, which a cast can produce.
    return "Unknown";
}

// Returns 0 for the empty message, whose index lies past the end of the table.
uint8_t OpcodeOf(const Message& message) {
    size_t i = message.index();
    return i < kMessageKinds ? kOpcodes[i].code : 0;
}

const char* MessageName(const Message& message) {
    size_t i = message.index();
    return i < kMessageKinds ? kOpcodes[i].name : "none";
}

// Takes the raw byte rather than a message, so that Decode can name the message in an error even
// when its fields did not decode.
const char* OpcodeName(uint8_t opcode) {
    for (const auto& info : kOpcodes) {
        if (info.code == opcode) return info.name;
    }
    return "unknown";
}

// Appends one message, opcode first, to what out already holds. If a field breaks its bound or the
// message is too long, it returns false and out keeps its earlier content.
bool Encode(const Message& message, std::vector<uint8_t>& out) {
    if (message.index() >= kMessageKinds) return false;
    size_t start = out.size();
    std::vector<uint8_t> scratch;
    // An empty out is written directly, which spares a copy. Otherwise the message is built apart,
    // so that the length check counts it alone and a failure leaves nothing half-written behind
    // the earlier bytes.
    std::vector<uint8_t>& target = start == 0 ? out : scratch;
    try {
        Writer w(target);
        uint8_t code = OpcodeOf(message);
        w.U8(code);
        // Fields takes a mutable message because the reader fills it; on the writer's walk each
        // field keeps its value.
        std::visit([&](auto& m) { Fields(w, const_cast<std::remove_cvref_t<decltype(m)>&>(m)); },
                   message);
        w.Check();
    } catch (const CodecError&) {
        target.clear();
        if (&target == &out) out.resize(start);
        return false;
    }
    if (&target != &out) out.insert(out.end(), scratch.begin(), scratch.end());
    return true;
}

// The size covers the 16-bit count as well, so an empty table gives 2. A result of 0 therefore
// means that the table breaks a bound and cannot be sent.
size_t EncodedSize(const Properties& properties) {
    std::vector<uint8_t> scratch;
    try {
        Writer w(scratch);
        Props(w, properties);
    } catch (const CodecError&) {
        return 0;
    }
    return scratch.size();
}

// An empty result means failure, since an encoded message has at least its opcode.
std::vector<uint8_t> Encode(const Message& message) {
    std::vector<uint8_t> out;
    Encode(message, out);
    return out;
}

// Picks a lane from the raw bytes, without decoding: 1 to kObjectLanes for a message about a
// created object, 0 for the rest and for one too short to hold its id. The lane depends on the
// view id alone, so an object's creation, calls and destruction all share it.
uint8_t ReliableLane(std::span<const uint8_t> message) {
    // Where the view id sits in each object message: after the opcode, and after the sender
    // (RpcEvent) or the owner and creator (InstantiateEvent); the calls' ids are numbers of
    // seven bits a byte, the others four bytes.
    uint32_t viewId = 0;
    auto fixed = [&](size_t at) {
        // Takes the bytes from the highest down, which undoes the little-endian order: E9 03 00 00
        // gives 1001.
        if (message.size() < at + 4) return false;
        for (int i = 3; i >= 0; --i)
            viewId = (viewId << 8) | message[at + static_cast<size_t>(i)];
        return true;
    };
    // Lies outside the lambda so that a second call goes on where the first one stopped.
    size_t varAt = 1;
    auto var = [&]() {
        // Drops the result of an earlier call; otherwise the sender's bits would mix with the view
        // id.
        viewId = 0;
        for (int shift = 0; shift <= 28 && varAt < message.size(); shift += 7) {
            uint8_t b = message[varAt++];
            viewId |= static_cast<uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    bool found = false;
    switch (message.empty() ? 0 : message[0]) {
        case kInstantiateOp:
        case kDestroyOp:
        case kDestroyEventOp:
            found = fixed(1);
            break;
        case kInstantiateEventOp:
            // One byte of opcode, four of owner and four of creator come before the id.
            found = fixed(9);
            break;
        case kRpcOp:
            found = var();
            break;
        case kRpcEventOp:
            found = var() && var();  // the sender, then the view
            break;
        default:
            return 0;
    }
    if (!found) return 0;
    // Compared as signed, so an id with the top bit set counts as negative and goes to lane 0 too.
    if (static_cast<int32_t>(viewId) < kViewIdsPerActor) return 0;  // scene views and junk
    // Consecutive ids of one creator spread over the lanes.
    uint32_t mixed = (viewId * 2654435761u) >> 16;  // the well-mixed top bits
    // Scales the 16-bit number to the lanes: it is below 65536, so the quotient runs from 0 to
    // kObjectLanes - 1, and adding 1 keeps lane 0 free. A value of 32768 lands halfway.
    return static_cast<uint8_t>(1 + mixed * kObjectLanes / 65536u);
}

// Goes from cheap to thorough: length, opcode, fields, then whether all bytes were used. The
// message is set only when all of that holds; otherwise the error says what failed.
DecodeResult Decode(std::span<const uint8_t> bytes) {
    DecodeResult result;
    if (bytes.empty()) {
        result.error = "empty message";
        return result;
    }
    if (bytes.size() > kMaxMessageBytes) {
        result.error = "message of " + std::to_string(bytes.size()) + " bytes over " +
                       std::to_string(kMaxMessageBytes);
        return result;
    }
    Message message;
    if (!MakeByOpcode(bytes[0], message)) {
        result.error = "unknown opcode " + std::to_string(bytes[0]);
        return result;
    }
    try {
        Reader r(bytes.subspan(1));
        // The alternative that MakeByOpcode chose selects the Fields overload, which fills the
        // message in place.
        std::visit([&](auto& m) { Fields(r, m); }, message);
        // Hello of another version stops early by design; everything else must fill the buffer.
        bool earlyHello = std::holds_alternative<Hello>(message) &&
                          std::get<Hello>(message).version != kProtocolVersion;
        if (r.Remaining() != 0 && !earlyHello) {
            Fail(std::to_string(r.Remaining()) + " trailing bytes");
        }
    } catch (const CodecError& e) {
        // Puts the message's name before the cause, as in "Rpc: truncated method name". The
        // half-filled message is dropped.
        result.error = std::string(OpcodeName(bytes[0])) + ": " + e.what();
        return result;
    }
    result.message = std::move(message);
    return result;
}

}  // namespace arena::net
