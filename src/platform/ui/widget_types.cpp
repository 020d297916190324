// Field readers of the widget components, so screens are authored in templates and scenes.
// Enumerations take their names ("MiddleCenter") or numbers; colours take [r, g, b, a] or
// "#rrggbb" / "#rrggbbaa". An image's type is "imageType" ("type" names the component).
#include <array>
#include <string_view>

#include "platform/engine/assets.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui_system.h"

namespace arena {

// Declared ahead of the unnamed namespace so that it belongs to arena and is already known where
// ReadLayoutGroup reads a whole Padding object.
void ReadFields(FieldReader& r, Padding& p);

namespace {

// Reads an enumeration given by name or by number. The position in names is the enumerator's
// value, so each table must list its names in enumerator order starting from 0. With ANCHORS,
// "MiddleCenter" is found at index 4 and gives the same result as the number 4. Names must match
// exactly, including case, and a missing key leaves value unchanged.
template <class E, size_t N>
void ReadEnum(FieldReader& r, std::string_view key, E& value,
              const std::array<std::string_view, N>& names) {
    if (!r.Has(key)) return;
    // The JSON type picks the path before anything is read. The Has check above comes first so
    // that this lookup finds the key.
    if (r.json()[std::string(key)].is_string()) {
        std::string name;
        r(key, name);
        for (size_t i = 0; i < N; ++i) {
            if (names[i] == name) {
                value = static_cast<E>(i);
                return;
            }
        }
        // Joins the accepted names for the error message, for example "Simple, Filled".
        std::string known;
        for (auto n : names)
            known += (known.empty() ? "" : ", ") + std::string(n);
        // Fail must not return here, or control would go on to read the same string as a number.
        r.Fail(key, "unknown value \"" + name + "\" (one of " + known + ")");
    }
    int number = 0;
    r(key, number);
    // N bounds the number as well: with two names, 0 and 1 pass while -1 and 2 fail. The check
    // comes before the cast, so no value without a name reaches the field.
    if (number < 0 || number >= static_cast<int>(N)) r.Fail(key, "out of range");
    value = static_cast<E>(number);
}

// Accepts a colour as a hex string or as a list of components, which the reader handles itself. A
// missing key keeps the colour the component already has.
void ReadColor(FieldReader& r, std::string_view key, Color& value) {
    if (!r.Has(key)) return;
    if (r.json()[std::string(key)].is_string()) {
        std::string text;
        r(key, text);
        auto parsed = ParseHexColor(text);
        // The next line dereferences parsed, so this too depends on Fail not returning.
        if (!parsed) r.Fail(key, "expected \"#rrggbb\" or \"#rrggbbaa\"");
        value = *parsed;
        return;
    }
    r(key, value);
}

// Three rows of three, from top to bottom and left to right, so the index is row * 3 + column:
// "LowerCenter" is 2 * 3 + 1 = 7. Text alignment and the layout groups' child alignment share this
// table, so both enumerations must keep this order.
constexpr std::array<std::string_view, 9> ANCHORS{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                  "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                  "LowerLeft",  "LowerCenter",  "LowerRight"};
// Shared by Slider and Scrollbar, so a change in the order affects how both read their direction.
constexpr std::array<std::string_view, 4> DIRECTIONS{"LeftToRight", "RightToLeft", "BottomToTop",
                                                     "TopToBottom"};

// The fields that Image, RawImage and Text have in common; their readers call this first and then
// add their own.
void ReadGraphic(FieldReader& r, Graphic& g) {
    ReadColor(r, "color", g.color);
    r("raycastTarget", g.raycastTarget);
}

// The common part of every interactive widget registered below: Button, Toggle, Slider, Scrollbar,
// Dropdown and InputField. A state colour that is not given keeps the component's default.
void ReadSelectable(FieldReader& r, Selectable& s) {
    r("interactable", s.interactable)("targetGraphic", s.targetGraphic)("navigable", s.navigable);
    ReadColor(r, "normalColor", s.colors.normalColor);
    ReadColor(r, "highlightedColor", s.colors.highlightedColor);
    ReadColor(r, "pressedColor", s.colors.pressedColor);
    ReadColor(r, "selectedColor", s.colors.selectedColor);
    ReadColor(r, "disabledColor", s.colors.disabledColor);
}

// Padding can be one number for all four sides or an object with a field for each side. A padding
// of 8 becomes {8, 8, 8, 8}, while an object goes to the Padding reader.
void ReadLayoutGroup(FieldReader& r, LayoutGroup& g) {
    if (r.Has("padding")) {
        const Json& j = r.json()["padding"];
        if (j.is_number()) {
            float all = 0;
            r("padding", all);
            g.padding = {all, all, all, all};
        } else {
            r("padding", g.padding);
        }
    }
    ReadEnum(r, "childAlignment", g.childAlignment, ANCHORS);
}

}  // namespace

void ReadFields(FieldReader& r, Padding& p) {
    r("left", p.left)("right", p.right)("top", p.top)("bottom", p.bottom);
}

// Ties each component name used in authored data to the function that fills that component. A
// reader handles the shared fields through the helpers above. Where a setter depends on other
// fields, it is called after those have been read, so the order inside a reader matters.
void RegisterWidgetTypes(ComponentRegistry& registry) {
    registry.Register<RectTransform>("RectTransform", [](FieldReader& r, RectTransform& t) {
        bool stretch = false;
        r("stretch", stretch);
        // Stretch runs before the individual fields so that anchors, a pivot or a size given
        // beside it are applied on top. Run later, it could overwrite them.
        if (stretch) t.Stretch();
        r("anchorMin", t.anchorMin)("anchorMax", t.anchorMax)("pivot", t.pivot);
        r("sizeDelta", t.sizeDelta)("anchoredPosition", t.anchoredPosition);
        if (r.Has("offsetMin") || r.Has("offsetMax")) {
            // Offsets come last because they describe the rectangle relative to the anchors read
            // above. Both start from the current values, so giving only one of them keeps the
            // other edge.
            Vector2 lo = t.offsetMin(), hi = t.offsetMax();
            r("offsetMin", lo)("offsetMax", hi);
            t.SetOffsets(lo, hi);
        }
    });
    registry.Register<Canvas>("Canvas", [](FieldReader& r, Canvas& c) {
        // The names stand in the order of the renderMode enumerators; a new mode needs its name at
        // the matching position.
        ReadEnum(r, "renderMode", c.renderMode,
                 std::array<std::string_view, 2>{"ScreenSpaceOverlay", "WorldSpace"});
        r("sortingOrder", c.sortingOrder)("referenceResolution", c.referenceResolution);
        r("matchWidthOrHeight", c.matchWidthOrHeight);
    });
    registry.Register<CanvasGroup>("CanvasGroup", [](FieldReader& r, CanvasGroup& g) {
        r("alpha", g.alpha)("interactable", g.interactable)("blocksRaycasts", g.blocksRaycasts);
        r("ignoreParentGroups", g.ignoreParentGroups);
    });
    registry.Register<Image>("Image", [](FieldReader& r, Image& i) {
        ReadGraphic(r, i);
        r("sprite", i.sprite);
        // An empty sprite skips the path check, so an image may have none. Any other value has to
        // pass it or the read fails.
        if (!i.sprite.empty() && !IsSafeContentPath(i.sprite))
            r.Fail("sprite", "must be a relative path inside the content folder");
        ReadEnum(r, "imageType", i.type, std::array<std::string_view, 2>{"Simple", "Filled"});
        ReadEnum(r, "fillMethod", i.fillMethod,
                 std::array<std::string_view, 3>{"Horizontal", "Vertical", "Radial360"});
        r("fillOrigin", i.fillOrigin)("fillAmount", i.fillAmount)("fillClockwise", i.fillClockwise);
    });
    // Only the shared graphic fields can be authored; whatever else a RawImage shows has to be set
    // from code.
    registry.Register<RawImage>("RawImage", [](FieldReader& r, RawImage& i) { ReadGraphic(r, i); });
    registry.Register<Text>("Text", [](FieldReader& r, Text& t) {
        ReadGraphic(r, t);
        r("text", t.text)("fontSize", t.fontSize)("wrap", t.wrap)("richText", t.richText);
        r("bold", t.bold)("lineSpacing", t.lineSpacing);
        ReadEnum(r, "alignment", t.alignment, ANCHORS);
    });
    registry.Register<Button>("Button", [](FieldReader& r, Button& b) { ReadSelectable(r, b); });
    registry.Register<Toggle>("Toggle", [](FieldReader& r, Toggle& t) {
        ReadSelectable(r, t);
        // isOn goes straight into the field, unlike the slider's value, which passes through a
        // setter.
        r("isOn", t.isOn)("graphic", t.graphic)("group", t.group);
    });
    registry.Register<ToggleGroup>("ToggleGroup", [](FieldReader& r, ToggleGroup& g) {
        r("allowSwitchOff", g.allowSwitchOff);
    });
    registry.Register<Slider>("Slider", [](FieldReader& r, Slider& s) {
        ReadSelectable(r, s);
        r("minValue", s.minValue)("maxValue", s.maxValue)("wholeNumbers", s.wholeNumbers);
        r("fillRect", s.fillRect)("handleRect", s.handleRect);
        ReadEnum(r, "direction", s.direction, DIRECTIONS);
        // The value is applied after the range and wholeNumbers, so the setter works with the
        // final limits. It starts from the current value, so the setter runs even when "value" is
        // missing and the limits alone have changed.
        float value = s.value();
        r("value", value);
        s.SetValueWithoutNotify(value);
    });
    registry.Register<Scrollbar>("Scrollbar", [](FieldReader& r, Scrollbar& s) {
        ReadSelectable(r, s);
        r("size", s.size)("handleRect", s.handleRect);
        ReadEnum(r, "direction", s.direction, DIRECTIONS);
        // As with the slider, the value follows the other fields and falls back to the current
        // one.
        float value = s.value();
        r("value", value);
        s.SetValue(value, false);
    });
    registry.Register<Dropdown>("Dropdown", [](FieldReader& r, Dropdown& d) {
        ReadSelectable(r, d);
        r("options", d.options)("captionText", d.captionText)("itemHeight", d.itemHeight);
        r("captionFontSize", d.captionFontSize);
        ReadColor(r, "listColor", d.listColor);
        ReadColor(r, "itemTextColor", d.itemTextColor);
        // The options are read first, so the index refers to the authored list. Without "value"
        // the first entry, index 0, is selected.
        int value = 0;
        r("value", value);
        d.SetValueWithoutNotify(value);
    });
    registry.Register<InputField>("InputField", [](FieldReader& r, InputField& f) {
        ReadSelectable(r, f);
        r("textComponent", f.textComponent)("placeholder", f.placeholder);
        r("characterLimit", f.characterLimit);
        // Zero is accepted; only a negative limit is an error.
        if (f.characterLimit < 0) r.Fail("characterLimit", "must not be negative");
        ReadEnum(r, "contentType", f.contentType,
                 std::array<std::string_view, 2>{"Standard", "IntegerNumber"});
        ReadColor(r, "caretColor", f.caretColor);
        ReadColor(r, "selectionColor", f.selectionColor);
        // The text is set last, when characterLimit and contentType already hold their authored
        // values. Without "text" the field is set to an empty string.
        std::string text;
        r("text", text);
        f.SetTextWithoutNotify(text);
    });
    // Takes the common base class so that the horizontal and vertical groups share one reader. The
    // two lambdas below capture it by value, because they are handed to the registry and may run
    // after this function has returned, when a reference to this local would dangle.
    auto readLine = [](FieldReader& r, HorizontalOrVerticalLayoutGroup& g) {
        ReadLayoutGroup(r, g);
        r("spacing", g.spacing)("childControlWidth", g.childControlWidth);
        r("childControlHeight", g.childControlHeight)("childForceExpandWidth",
                                                      g.childForceExpandWidth);
        r("childForceExpandHeight", g.childForceExpandHeight);
    };
    registry.Register<HorizontalLayoutGroup>(
        "HorizontalLayoutGroup",
        [readLine](FieldReader& r, HorizontalLayoutGroup& g) { readLine(r, g); });
    registry.Register<VerticalLayoutGroup>(
        "VerticalLayoutGroup",
        [readLine](FieldReader& r, VerticalLayoutGroup& g) { readLine(r, g); });
    // The grid reads its own spacing next to cellSize instead of using readLine, since it has none
    // of the child control and expand fields.
    registry.Register<GridLayoutGroup>("GridLayoutGroup", [](FieldReader& r, GridLayoutGroup& g) {
        ReadLayoutGroup(r, g);
        r("cellSize", g.cellSize)("spacing", g.spacing)("constraintCount", g.constraintCount);
        ReadEnum(r, "constraint", g.constraint,
                 std::array<std::string_view, 3>{"Flexible", "FixedColumnCount", "FixedRowCount"});
    });
    registry.Register<LayoutElement>("LayoutElement", [](FieldReader& r, LayoutElement& e) {
        r("ignoreLayout", e.ignoreLayout)("preferredWidth", e.preferredWidth);
        r("preferredHeight", e.preferredHeight)("flexibleWidth", e.flexibleWidth);
        r("flexibleHeight", e.flexibleHeight);
    });
    registry.Register<ContentSizeFitter>(
        "ContentSizeFitter", [](FieldReader& r, ContentSizeFitter& f) {
            // One table serves both axes, so each can be fitted independently with the same two
            // names.
            constexpr std::array<std::string_view, 2> modes{"Unconstrained", "PreferredSize"};
            ReadEnum(r, "horizontalFit", f.horizontalFit, modes);
            ReadEnum(r, "verticalFit", f.verticalFit, modes);
        });
    registry.Register<ScrollRect>("ScrollRect", [](FieldReader& r, ScrollRect& s) {
        r("content", s.content)("horizontal", s.horizontal)("vertical", s.vertical);
        r("scrollSensitivity", s.scrollSensitivity);
        r("horizontalScrollbar", s.horizontalScrollbar)("verticalScrollbar", s.verticalScrollbar);
    });
    // Registered without a reader: the mask takes no fields, and its name alone is enough to add
    // it.
    registry.Register<RectMask>("RectMask");
}

}  // namespace arena
