/*
 * Shows and hides a root object, firing the matching event first and then letting an extension act
 * in place of the plain activation. Show, Hide and Awake share isAwaken, so the initial hiding
 * cannot undo an earlier call.
 */
#include "ui/ui_base.h"

#include "platform/engine/transform.h"

namespace arena {

IUIExtension* UIBase::UIExtension() {
    if (!findUIExtension) {
        // Set even when nothing is found, so a missing extension is not searched for again.
        findUIExtension = true;
        uiExtension = GetComponent<IUIExtension>();
    }
    return uiExtension;
}

void UIBase::ValidateRoot() {
    if (!root) root = Ref<GameObject>(gameObject());
}

void UIBase::Awake() {
    if (isAwaken) return;
    isAwaken = true;
    ValidateRoot();
    if (hideOnAwake) {
        // The initial hiding bypasses the extension and switches the root off directly.
        onHide.Invoke();
        root->SetActive(false);
    }
}

void UIBase::Show() {
    isAwaken = true;
    ValidateRoot();
    onShow.Invoke();
    if (moveToLastSiblingOnShow) root->transform().SetAsLastSibling();
    if (IUIExtension* extension = UIExtension()) {
        extension->Show();
        return;
    }
    root->SetActive(true);
}

void UIBase::Hide() {
    isAwaken = true;
    ValidateRoot();
    onHide.Invoke();
    if (IUIExtension* extension = UIExtension()) {
        extension->Hide();
        return;
    }
    root->SetActive(false);
}

bool UIBase::IsVisible() const {
    return root ? root->activeSelf() : gameObject().activeSelf();
}

}  // namespace arena
