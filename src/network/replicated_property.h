// Replicated properties declared once. A replicated property is a value of a network object
// whose master client's copy is the truth: its setter acts on the master only, sends
// "RpcUpdate…" to the others (or to all, when the master applies it through its own receiver
// too), the receiver runs wherever the call arrives (accepted from the master client only), the
// late joiner's catch-up sends the current value, and Init resets it.
//
// A class lists its properties once, one X-macro row each, in catch-up order:
//
//     #define MY_ENTITY_PROPERTIES(X)  (each row but the last ends in a backslash)
//         X(int, lives, RpcUpdateLives, Others, IfChanged, 3, nullptr)
//         X(std::string, title, RpcUpdateTitle, All, IfChanged, std::string(), nullptr)
//
//     class MyEntity : public MatchBehaviour {
//     public:
//         MY_ENTITY_PROPERTIES(ARENA_PROPERTY_ACCESSORS)   // lives(), set_lives(int), ...
//         virtual void RpcUpdateLives(int value) { _lives = value; }  // the receivers
//         virtual void RpcUpdateTitle(const std::string& value) { _title = value; }
//     protected:
//         MY_ENTITY_PROPERTIES(ARENA_PROPERTY_VALUES)      // int _lives = 3; ...
//     };
//
//     // my_entity.cpp
//     #define MY_ENTITY_SETTER(...) ARENA_PROPERTY_SETTER(MyEntity, __VA_ARGS__)
//     MY_ENTITY_PROPERTIES(MY_ENTITY_SETTER)               // the setters
//     ... in Awake:          MY_ENTITY_PROPERTIES(ARENA_PROPERTY_RECEIVER)
//     ... in the catch-up:   MY_ENTITY_PROPERTIES(ARENA_PROPERTY_SEND)   (needs `actor`)
//     ... in Init:           MY_ENTITY_PROPERTIES(ARENA_PROPERTY_RESET)
//
// Columns: value type; name (value `_name`, getter `name()`, master-only setter `set_name`);
// receiver (a member function taking the value or its wire form; its name is the remote call's);
// reach (Others, or All when the master applies the value through its own receiver, in call
// order); change rule (IfChanged: an equal value sends nothing; Always); initial value (also what
// Init resets to); and a member function the master's setter runs after sending, or nullptr.
//
// A value whose remote-call form differs (an id list travels as its ids, stats as JSON text)
// specialises WireForm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "network/match_behaviour.h"
#include "network/room_access.h"

namespace arena {

// How a property's value travels.
template <class T>
struct WireForm {
    using Wire = T;
    static const T& ToWire(const T& value) { return value; }
    static T FromWire(Wire wire) { return wire; }
    // Puts a value in its canonical form before it is stored (an absent id list becomes empty).
    static void Normalise(T&) {}
};

enum class PropertyReach : uint8_t { Others, All };
enum class PropertyChange : uint8_t { IfChanged, Always };

// Getters return scalars by value, everything else by reference; setters take the same.
template <class T>
using PropertyGet = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

namespace replicated {

// The master's setter: false (nothing sent) off the master or, for IfChanged, on an equal value.
template <class T, PropertyReach reach, PropertyChange change>
bool Set(MatchBehaviour& owner, T& stored, T value, const char* call) {
    if (!IsMasterClient()) return false;
    if constexpr (change == PropertyChange::IfChanged) {
        if (value == stored) return false;
    }
    WireForm<T>::Normalise(value);
    stored = std::move(value);
    if constexpr (reach == PropertyReach::All) {
        owner.RpcAll(call, WireForm<T>::ToWire(stored));
    } else {
        owner.RpcOthers(call, WireForm<T>::ToWire(stored));
    }
    return true;
}

// Registers the receiver: calls from the master client only, the wire value converted to what
// the receiver takes.
template <class T, class Owner, class R>
void Receive(Owner& owner, const char* call, void (Owner::*receiver)(R)) {
    using Wire = typename WireForm<T>::Wire;
    owner.template OnRpcFrom<Wire>(call, [&owner, receiver](const RpcInfo& info, Wire wire) {
        if (!owner.FromMasterClient(info)) return;
        if constexpr (std::is_invocable_v<void (Owner::*)(R), Owner&, Wire&&>) {
            (owner.*receiver)(std::move(wire));
        } else {
            (owner.*receiver)(WireForm<T>::FromWire(std::move(wire)));
        }
    });
}

// The catch-up: the current value to the others (actor 0) or to one actor.
template <class T>
void Send(MatchBehaviour& owner, int32_t actor, const char* call, const T& value) {
    if (actor == 0) {
        owner.RpcOthers(call, WireForm<T>::ToWire(value));
    } else {
        owner.RpcTo(actor, call, WireForm<T>::ToWire(value));
    }
}

template <class Owner>
void RunHook(Owner&, std::nullptr_t) {}
template <class Owner, class Base>
void RunHook(Owner& owner, void (Base::*hook)()) {
    (owner.*hook)();
}

}  // namespace replicated

// ---- what the columns expand to ----

#define ARENA_PROPERTY_ACCESSORS(Type, name, Receiver, reach, change, initial, hook) \
    ::arena::PropertyGet<Type> name() const {                                        \
        return _##name;                                                              \
    }                                                                                \
    virtual void set_##name(::arena::PropertyGet<Type> value);

#define ARENA_PROPERTY_VALUES(Type, name, Receiver, reach, change, initial, hook) \
    Type _##name = initial;

#define ARENA_PROPERTY_SETTER(Owner, Type, name, Receiver, reach, change, initial, hook)     \
    void Owner::set_##name(::arena::PropertyGet<Type> value) {                               \
        if (::arena::replicated::Set<Type, ::arena::PropertyReach::reach,                    \
                                     ::arena::PropertyChange::change>(*this, _##name, value, \
                                                                      #Receiver))            \
            ::arena::replicated::RunHook(*this, hook);                                       \
    }

#define ARENA_PROPERTY_RECEIVER(Type, name, Receiver, reach, change, initial, hook) \
    ::arena::replicated::Receive<Type>(*this, #Receiver,                            \
                                       &std::remove_cvref_t<decltype(*this)>::Receiver);

#define ARENA_PROPERTY_SEND(Type, name, Receiver, reach, change, initial, hook) \
    ::arena::replicated::Send<Type>(*this, actor, #Receiver, _##name);

#define ARENA_PROPERTY_RESET(Type, name, Receiver, reach, change, initial, hook) \
    set_##name(initial);

}  // namespace arena
