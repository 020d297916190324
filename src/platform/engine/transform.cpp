/*
 * Keeps the object tree and computes poses. Each transform stores only its pose relative to its
 * parent, and world values are worked out on demand by walking up the parent chain, with no cache
 * to refresh. Pose setters end in Touch, which stamps a new version and puts the transform on the
 * world's change list. SetParent and DetachFromParent edit both sides of the link, parent_ and the
 * parent's children_, and then refresh the active state that objects inherit.
 */
#include "platform/engine/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/world.h"

namespace arena {

Transform::~Transform() {
    // Clears the slot instead of erasing it, because other listed transforms remember their own
    // positions in that list.
    if (changeSlot_ != kNoSlot) gameObject().world().changedTransforms_[changeSlot_] = nullptr;
}

void Transform::Touch() {
    World& world = gameObject().world();
    version_ = ++world.transformCounter_;
    world.NoteTransformChanged(*this);
}

unsigned Transform::version() const {
    unsigned v = version_;
    // Stamps come from one world-wide counter, so a new move anywhere in the chain beats all older
    // stamps: 5 here and 9 on the parent gives 9, and moving this transform next gives at least
    // 10.
    for (const Transform* t = parent_; t; t = t->parent_)
        v = std::max(v, t->version_);
    return v;
}

// Leaves the local pose as it is and does not call Touch; SetParent does both jobs itself.
void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    gameObject().RefreshActiveInHierarchy();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (Transform* t = parent; t; t = t->parent_) {
        if (t == this) return;  // would make a cycle
    }
    // The world pose must be read before detaching, since these getters walk through parent_.
    Vector3 p = position();
    Quaternion r = rotation();
    Vector3 s = lossyScale();
    bool wasActive = gameObject().activeInHierarchy();
    DetachFromParent();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    gameObject().RefreshActiveInHierarchy();
    ++gameObject().world().parentChanges_;
    if (worldPositionStays) {
        Quaternion parentRot = parent ? parent->rotation() : Math::Identity();
        Vector3 parentScale = parent ? parent->lossyScale() : Vector3(1);
        localRotation_ = glm::normalize(glm::inverse(parentRot) * r);
        localScale_ = s / glm::max(parentScale, Vector3(1e-6f));
        // Goes through the new parent's chain only, so the rotation and scale just written here do
        // not affect it.
        localPosition_ = parent ? parent->InverseTransformPoint(p) : p;
    }
    Touch();
    bool isActive = gameObject().activeInHierarchy();
    // Passed on last, when links and pose are final, and only if the inherited state really
    // flipped.
    if (wasActive != isActive) {
        bool self = gameObject().activeSelf_;
        if (self) gameObject().PropagateActive(isActive);
    }
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts the siblings left after removal: moving A to 1 in A, B, C gives B, A, C.
    // Anything past the end means last.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts and "." stay in place, so "A//./B" equals "A/B" and an empty path returns
        // this transform.
        if (part.empty() || part == ".") continue;
        const Transform* next = nullptr;
        if (part == "..") {
            next = current->parent_;
        } else {
            for (Transform* c : current->children_) {
                if (c->gameObject().name() == part) {
                    next = c;
                    break;
                }
            }
        }
        // Also reached by ".." on a transform without a parent.
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other) return true;
    }
    return false;
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
    // Normalising stops rounding errors from building up over repeated Rotate calls.
    localRotation_ = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    Touch();
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
    // A per-axis product that ignores rotation, so it is approximate below a rotated parent with
    // uneven scale.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(Quaternion q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Touch();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
    Vector3 d = worldPoint - position();
    // A target at the same position gives no direction, so the rotation stays.
    if (Math::SqrMagnitude(d) > 1e-12f) SetRotation(Math::LookRotation(d, up));
}

void Transform::Rotate(Vector3 eulerDegrees) {
    SetLocalRotation(localRotation_ * Math::Euler(eulerDegrees));
}

void Transform::Translate(Vector3 delta) {
    SetPosition(position() + delta);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotation, then offset: point (1,0,0) with scale 2, no rotation and offset
    // (5,0,0) gives (7,0,0).
    Vector3 p = localRotation_ * (localScale_ * local) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 s = localScale_;
    // An axis scaled to zero cannot be inverted; it maps to 0 rather than infinity.
    Vector3 inv(s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0);
    return inv * (glm::inverse(localRotation_) * (p - localPosition_));
}

Vector3 Transform::InverseTransformDirection(Vector3 world) const {
    return glm::inverse(rotation()) * world;
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 m(1.0f);
    m = glm::translate(m, localPosition_) * glm::mat4_cast(localRotation_) *
        glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

}  // namespace arena
