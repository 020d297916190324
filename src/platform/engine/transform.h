// Position, rotation and scale of an object, local to its parent, with ordered children.
#pragma once

#include <vector>

#include "platform/engine/game_object.h"

namespace arena {

// World::CreateGameObject makes one with each object, and the object's component list owns it. The
// parent and child links are plain pointers that own nothing, so teardown has to detach a
// transform before its object is freed. Only local values are stored; the world getters cost one
// step per ancestor.
class Transform final : public Component {
public:
    ~Transform() override;

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // This is the live list. Code that may re-parent, reorder or destroy children while looping
    // needs a copy, as World::DestroyNow takes.
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Child by path "A/B/C" below this transform, or null.
    Transform* Find(std::string_view path) const;
    // Returns this transform itself when it has no parent.
    Transform* root();
    // True for the transform itself too, not just for its descendants.
    bool IsChildOf(const Transform& other) const;

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return Math::EulerAngles(localRotation_); }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Math::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return Math::EulerAngles(rotation()); }
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 e) { SetRotation(Math::Euler(e)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    void LookAt(Vector3 worldPoint, Vector3 up = Vector3(0, 1, 0));
    void Rotate(Vector3 eulerDegrees);  // in local space
    void Translate(Vector3 delta);      // in world space

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // Applies rotation only, so a direction keeps its length whatever the scale.
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const;
    glm::mat4 localToWorldMatrix() const;

    // Bumped whenever this transform or an ancestor moves; physics uses it to notice edits.
    unsigned version() const;

private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;
    // Code that writes the pose fields directly, as World::CopyObjects does, must call this
    // afterwards or the move goes unnoticed.
    void Touch();
    void DetachFromParent();

    static constexpr size_t kNoSlot = SIZE_MAX;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    // Stamp of this transform's own last change; version() adds the ancestors.
    unsigned version_ = 0;
    size_t changeSlot_ = kNoSlot;  // place in the world's list of changed transforms
};

}  // namespace arena

namespace arena {

// Checks the object itself, then each child's whole subtree in sibling order. An inactive object
// ends the search of its branch unless includeInactive is set.
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children()) {
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

// Same order and pruning as GetComponentInChildren; each level appends the lists its children
// return.
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (T* t : GetComponents<T>())
        out.push_back(t);
    for (Transform* child : transform_->children()) {
        for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    }
    return out;
}

// Starts at the object itself and does not look at active state.
template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    }
    return nullptr;
}

}  // namespace arena
