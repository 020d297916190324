// Layout groups place their children in a row, a column or a grid, so screens are authored as
// lists rather than coordinates; a content size fitter grows a widget to what its group needs (a
// scroll view's content).
#pragma once

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"

namespace arena {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// A child's wishes inside a layout group; without one the child's own size is preferred.
class LayoutElement : public Component, public UINode {
public:
    unsigned uiKind() const override { return UI_LAYOUT_ELEMENT; }
    bool ignoreLayout = false;
    float preferredWidth = -1;  // -1: the child's size
    float preferredHeight = -1;
    float flexibleWidth = 0;  // shares of the space left over
    float flexibleHeight = 0;
};

struct LayoutPlacement {
    RectTransform* child = nullptr;
    Rect rect;
};

class LayoutGroup : public Behaviour, public UINode {
public:
    unsigned uiKind() const override { return UI_LAYOUT_GROUP; }
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // The size this group needs for its children (padding included) in an area of that size.
    virtual Vector2 PreferredSize(const Transform& self, Vector2 available) const = 0;
    // Where the laid-out children go inside the group's rectangle.
    virtual void Arrange(const Transform& self, const Rect& area,
                         std::vector<LayoutPlacement>& out) const = 0;

protected:
    struct Child {
        RectTransform* rect;
        Vector2 preferred;
        Vector2 flexible;
    };
    // Active children with a RectTransform that take part in the layout, in sibling order.
    static void Children(const Transform& self, std::vector<Child>& out);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false;  // sizes come from the group (preferred + flexible share)
    bool childControlHeight = false;
    bool childForceExpandWidth = false;  // every child takes a share of the spare space
    bool childForceExpandHeight = false;

    Vector2 PreferredSize(const Transform& self, Vector2 available) const override;
    void Arrange(const Transform& self, const Rect& area,
                 std::vector<LayoutPlacement>& out) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

// Cells of one size, filled row by row from the upper left.
class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{0};
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    Vector2 PreferredSize(const Transform& self, Vector2 available) const override;
    void Arrange(const Transform& self, const Rect& area,
                 std::vector<LayoutPlacement>& out) const override;
    // Columns for a number of children in an area of that width.
    int Columns(int children, float width) const;
};

enum class FitMode { Unconstrained = 0, PreferredSize = 1 };

// Resizes its own widget to the preferred size of the layout group on the same object.
class ContentSizeFitter : public Component, public UINode {
public:
    unsigned uiKind() const override { return UI_FITTER; }
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

}  // namespace arena
