// A drop-down: shows its chosen option's caption; a click opens the list of options over
// everything else (a click outside closes it), and picking one sets the value.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/selectable.h"

namespace arena {

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    std::vector<std::string> options;
    Ref<Text> captionText;
    float itemHeight = 40;
    float captionFontSize = 22;
    Color listColor{0.15f, 0.16f, 0.2f, 1};
    Color itemTextColor{1, 1, 1, 1};
    Event<int> onValueChanged;

    int value() const { return value_; }
    void SetValue(int v, bool notify = true);
    void SetValueWithoutNotify(int v) { SetValue(v, false); }
    bool IsExpanded() const { return static_cast<bool>(list_); }
    void Show();
    void Hide();
    // The list's option buttons while it is open (for tests and keyboard use).
    GameObject* listObject() const { return list_.get(); }

    void OnPointerClick(PointerEventData&) override;
    void OnSubmitKey() override;
    void Start() override;
    void OnDisable() override;

private:
    void RefreshCaption();
    int value_ = 0;
    Ref<GameObject> list_, blocker_;
};

}  // namespace arena
