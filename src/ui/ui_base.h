// The base of every dialog and screen: shows and hides a root object with events, unless an
// extension component on the same object takes showing and hiding over (to animate them).
#pragma once

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

namespace arena {

class IUIExtension {
public:
    virtual ~IUIExtension() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class UIBase : public Behaviour {
public:
    Ref<GameObject> root;  // what is shown and hidden; the own object when unset
    bool hideOnAwake = false;
    bool moveToLastSiblingOnShow = false;
    Event<> onShow;
    Event<> onHide;

    // The creation step: with hideOnAwake the screen starts hidden, unless a show or hide came
    // first.
    void Awake() override;
    virtual void Show();
    virtual void Hide();
    // The root object is itself active.
    virtual bool IsVisible() const;
    // The extension on the own object, looked for once.
    IUIExtension* UIExtension();
    void ValidateRoot();

private:
    bool isAwaken = false;
    bool findUIExtension = false;
    IUIExtension* uiExtension = nullptr;
};

}  // namespace arena
