// Weak handles to engine objects: a Ref reads as empty once its object is destroyed, so code
// that keeps one across frames tests it instead of dereferencing a stale pointer.
#pragma once

#include <memory>
#include <type_traits>

namespace arena {

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct Lifeline {
    bool alive = true;
};

class Object {
public:
    Object() : lifeline_(std::make_shared<Lifeline>()) {}
    virtual ~Object() { lifeline_->alive = false; }
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }
    // False once destruction has run (the object may still be in memory during OnDestroy).
    bool IsAlive() const { return lifeline_->alive; }

protected:
    // A copy is another object: Refs to the original do not reach it.
    Object(const Object&) : lifeline_(std::make_shared<Lifeline>()) {}

private:
    std::shared_ptr<Lifeline> lifeline_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : object_(object), life_(object ? object->lifeline() : nullptr) {}
    Ref(T& object) : Ref(&object) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : object_(other.get()), life_(other.get() ? other.get()->lifeline() : nullptr) {}

    T* get() const { return life_ && life_->alive ? object_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        object_ = nullptr;
        life_.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* object_ = nullptr;
    std::shared_ptr<Lifeline> life_;
};

}  // namespace arena
