/*
 * Measures layout groups and computes a rectangle for each child that takes part. Both steps start
 * from Children, which filters the child objects and has PreferredOf size them; that measures
 * nested groups too, so sizes come up from the innermost group. PreferredSize reduces the list to
 * one size, while Arrange appends placements to the caller's vector and leaves the transforms
 * unchanged. Positions run down from the top and are then flipped, because a rectangle's y is its
 * lower edge.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

namespace arena {

namespace {

// 0, 0.5 or 1 along x (left, centre, right) and y (top, middle, bottom) for an alignment.
Vector2 AlignmentFactors(TextAnchor a) {
    int i = static_cast<int>(a);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

// Later sources win: the child's own size, then an enabled group on the same object, then each
// non-negative element size, axis by axis. The floor at zero matters because sizeDelta can be
// negative when the anchors are apart.
Vector2 PreferredOf(const RectTransform& rt, const LayoutElement* e) {
    Vector2 size = rt.sizeDelta;
    if (const auto* group = rt.GetComponent<LayoutGroup>(); group && group->enabled())
        size = group->PreferredSize(rt.transform(), rt.sizeDelta);
    if (e && e->preferredWidth >= 0) size.x = e->preferredWidth;
    if (e && e->preferredHeight >= 0) size.y = e->preferredHeight;
    return glm::max(size, Vector2(0));
}

}  // namespace

void LayoutGroup::Children(const Transform& self, std::vector<Child>& out) {
    out.clear();
    for (Transform* t : self.children()) {
        GameObject& o = t->gameObject();
        if (!o.activeSelf()) continue;
        auto* rt = o.GetComponent<RectTransform>();
        if (!rt) continue;
        const auto* e = o.GetComponent<LayoutElement>();
        if (e && e->ignoreLayout) continue;
        out.push_back({rt, PreferredOf(*rt, e),
                       e ? Vector2(e->flexibleWidth, e->flexibleHeight) : Vector2(0)});
    }
}

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize(const Transform& self, Vector2) const {
    std::vector<Child> children;
    Children(self, children);
    int main = vertical_ ? 1 : 0, cross = 1 - main;
    float along = 0, across = 0;
    for (const Child& c : children) {
        along += c.preferred[main];
        across = std::max(across, c.preferred[cross]);
    }
    // The unsigned size() - 1 would wrap round for an empty list.
    if (!children.empty()) along += spacing * static_cast<float>(children.size() - 1);
    Vector2 size;
    size[main] = along;
    size[cross] = across;
    // Two children of 100x20 and 80x30 in a column with spacing 5 and padding 10 on each side give
    // 120x75.
    return size + Vector2(padding.left + padding.right, padding.top + padding.bottom);
}

void HorizontalOrVerticalLayoutGroup::Arrange(const Transform& self, const Rect& area,
                                              std::vector<LayoutPlacement>& out) const {
    std::vector<Child> children;
    Children(self, children);
    if (children.empty()) return;
    int main = vertical_ ? 1 : 0, cross = 1 - main;
    Rect inner{area.x + padding.left, area.y + padding.bottom,
               std::max(0.0f, area.width - padding.left - padding.right),
               std::max(0.0f, area.height - padding.top - padding.bottom)};
    Vector2 innerSize = inner.size();
    bool controlMain = vertical_ ? childControlHeight : childControlWidth;
    bool controlCross = vertical_ ? childControlWidth : childControlHeight;
    bool expandMain = vertical_ ? childForceExpandHeight : childForceExpandWidth;
    bool expandCross = vertical_ ? childForceExpandWidth : childForceExpandHeight;

    float used = spacing * static_cast<float>(children.size() - 1);
    float flexTotal = 0;
    for (const Child& c : children) {
        used += c.preferred[main];
        flexTotal += c.flexible[main];
    }
    // When the children need more than the inner length nothing is shrunk: spare is zero and they
    // run past the far end.
    float spare = std::max(0.0f, innerSize[main] - used);
    std::vector<float> slot(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        float extra = 0;
        // Flexible shares apply only if the group controls this axis, and then replace equal
        // expansion. With 200 to spare and weights 1 and 3 the children gain 50 and 150.
        if (flexTotal > 0 && controlMain)
            extra = spare * children[i].flexible[main] / flexTotal;
        else if (expandMain)
            extra = spare / static_cast<float>(children.size());
        slot[i] = children[i].preferred[main] + extra;
    }
    float total = spacing * static_cast<float>(children.size() - 1);
    for (float s : slot)
        total += s;
    Vector2 align = AlignmentFactors(childAlignment);
    // Along the main axis: x runs right from the left edge, y runs down from the top edge.
    float cursor = std::max(0.0f, innerSize[main] - total) * align[main];
    for (size_t i = 0; i < children.size(); ++i) {
        const Child& c = children[i];
        float mainSize = controlMain ? slot[i] : c.preferred[main];
        float crossSize =
            controlCross
                ? (expandCross ? innerSize[cross] : std::min(c.preferred[cross], innerSize[cross]))
                : c.preferred[cross];
        // A child that keeps its own size is aligned within its slot: 60 in a slot of 100,
        // centred, starts 20 in.
        float mainPos = cursor + (slot[i] - mainSize) * align[main];
        float crossPos = (innerSize[cross] - crossSize) * align[cross];
        Rect r;
        if (vertical_) {
            // mainPos is measured down from the top, so the child's height comes off too: an inner
            // area from 0 to 200, mainPos 30 and mainSize 50 give y = 120.
            r = {inner.x + crossPos, inner.y + inner.height - mainPos - mainSize, crossSize,
                 mainSize};
        } else {
            r = {inner.x + mainPos, inner.y + inner.height - crossPos - crossSize, mainSize,
                 crossSize};
        }
        out.push_back({c.rect, r});
        cursor += slot[i] + spacing;
    }
}

int GridLayoutGroup::Columns(int children, float width) const {
    switch (constraint) {
        case GridConstraint::FixedColumnCount:
            return std::max(1, constraintCount);
        case GridConstraint::FixedRowCount: {
            int rows = std::max(1, constraintCount);
            // Rounds up so that the rows never exceed the limit: 7 children in 3 rows need 3
            // columns.
            return std::max(1, (children + rows - 1) / rows);
        }
        case GridConstraint::Flexible:
            break;
    }
    float inner = width - padding.left - padding.right;
    // n cells have n - 1 gaps, so adding one gap to the width lets a plain division count them:
    // (320 + 10) / (100 + 10) = 3. A width too narrow for one cell still yields one column.
    return std::max(1,
                    static_cast<int>(std::floor((inner + spacing.x) / (cellSize.x + spacing.x))));
}

Vector2 GridLayoutGroup::PreferredSize(const Transform& self, Vector2 available) const {
    std::vector<Child> children;
    Children(self, children);
    int n = static_cast<int>(children.size());
    int cols = Columns(n, available.x);
    // A flexible grid claims no width for columns it can't fill, whereas a fixed column count
    // keeps its full width even with fewer children.
    if (constraint == GridConstraint::Flexible) cols = std::min(cols, std::max(1, n));
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    auto extent = [](int count, float cell, float gap) {
        return count == 0 ? 0.0f
                          : static_cast<float>(count) * cell + static_cast<float>(count - 1) * gap;
    };
    return {extent(cols, cellSize.x, spacing.x) + padding.left + padding.right,
            extent(rows, cellSize.y, spacing.y) + padding.top + padding.bottom};
}

void GridLayoutGroup::Arrange(const Transform& self, const Rect& area,
                              std::vector<LayoutPlacement>& out) const {
    std::vector<Child> children;
    Children(self, children);
    int n = static_cast<int>(children.size());
    if (n == 0) return;
    int cols = Columns(n, area.width);
    // Alignment moves the block of filled columns, so two children in a five-column grid are
    // centred as a pair.
    int usedCols = std::min(cols, n);
    int rows = (n + cols - 1) / cols;
    Vector2 used{
        static_cast<float>(usedCols) * cellSize.x + static_cast<float>(usedCols - 1) * spacing.x,
        static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y};
    Vector2 inner{area.width - padding.left - padding.right,
                  area.height - padding.top - padding.bottom};
    Vector2 align = AlignmentFactors(childAlignment);
    // A grid larger than the area starts at the upper left whatever the alignment.
    Vector2 start = glm::max(Vector2(0), inner - used) * align;
    float top = area.y + area.height - padding.top - start.y;
    for (int i = 0; i < n; ++i) {
        int col = i % cols, row = i / cols;
        float x =
            area.x + padding.left + start.x + static_cast<float>(col) * (cellSize.x + spacing.x);
        float y = top - static_cast<float>(row) * (cellSize.y + spacing.y) - cellSize.y;
        out.push_back({children[static_cast<size_t>(i)].rect, {x, y, cellSize.x, cellSize.y}});
    }
}

}  // namespace arena
