// The widget tree headless: clicks through layout and canvas groups, hidden widgets, drags on
// sliders and scroll views, input fields, focus, pointer-over-UI, and screens loaded from JSON.
#include <gtest/gtest.h>

#include "platform/engine/scene_loader.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"
#include "ui_fixture.h"

namespace arena::test {
namespace {

using arena::ui::CreateButton;
using arena::ui::CreateRect;

struct Widgets : UIFixture {
    // A column of three buttons in a panel, counting their clicks.
    RectTransform* panel = nullptr;
    Button* buttons[3] = {};
    int clicks[3] = {};

    void MakeColumn() {
        panel = &CreateRect(world, "Panel", root(), {0.5f, 0.5f}, {300, 400});
        arena::ui::AddImage(*panel, Color(0.1f, 0.1f, 0.1f, 1));
        auto& layout = panel->gameObject().AddComponent<VerticalLayoutGroup>();
        layout.padding = {10, 10, 10, 10};
        layout.spacing = 20;
        layout.childControlWidth = layout.childForceExpandWidth = true;
        for (int i = 0; i < 3; ++i) {
            buttons[i] = &CreateButton(world, "B" + std::to_string(i), panel->transform(),
                                       {0.5f, 0.5f}, {100, 60}, {0, 0}, "Button");
            buttons[i]->onClick.AddListener([this, i] { ++clicks[i]; });
        }
    }
};

TEST_F(Widgets, LayoutPlacesAColumnAndClicksReachTheButtonUnderThePointer) {
    MakeColumn();
    ui->Layout();
    // Panel: x 490..790, y 160..560; children fill the width inside the padding, from the top.
    EXPECT_EQ(buttons[0]->GetComponent<RectTransform>()->rect(), (Rect{500, 490, 280, 60}));
    EXPECT_EQ(buttons[1]->GetComponent<RectTransform>()->rect(), (Rect{500, 410, 280, 60}));
    Click(CenterOf(*buttons[1]));
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(clicks[1], 1);
    // The label inside the button is under the pointer; the click still reaches the button.
    Click(CenterOf(*buttons[2]) + Vector2(1, 1));
    EXPECT_EQ(clicks[2], 1);
    // Pressing on one button and releasing over another clicks neither.
    Press(CenterOf(*buttons[0]));
    Release(CenterOf(*buttons[1]));
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(clicks[1], 1);
}

TEST_F(Widgets, CanvasGroupStopsInteractionAndPointerHits) {
    MakeColumn();
    auto& group = panel->gameObject().AddComponent<CanvasGroup>();
    group.interactable = false;
    Vector2 at = CenterOf(*buttons[0]);
    Click(at);
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(buttons[0]->currentState(), SelectionState::Disabled);
    EXPECT_NE(ui->Raycast(at), nullptr);  // not interactable, yet still in the way
    // Not blocking: the pointer passes through the whole panel.
    group.interactable = true;
    group.blocksRaycasts = false;
    Step();
    EXPECT_EQ(ui->Raycast(at), nullptr);
    Click(at);
    EXPECT_EQ(clicks[0], 0);
    group.blocksRaycasts = true;
    Click(at);
    EXPECT_EQ(clicks[0], 1);
}

TEST_F(Widgets, HiddenOrDisabledWidgetsCatchNothing) {
    Button& under = CreateButton(world, "Under", root(), {0.5f, 0.5f}, {200, 100}, {0, 0}, "Under");
    Button& over = CreateButton(world, "Over", root(), {0.5f, 0.5f}, {200, 100}, {0, 0}, "Over");
    int u = 0, o = 0;
    under.onClick.AddListener([&] { ++u; });
    over.onClick.AddListener([&] { ++o; });
    Vector2 at(640, 360);
    Click(at);
    EXPECT_EQ(o, 1);  // the later sibling is on top
    over.gameObject().SetActive(false);
    Click(at);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(u, 1);
    under.GetComponent<Image>()->raycastTarget = false;
    Step();
    EXPECT_EQ(ui->Raycast(at), nullptr);
    Click(at);
    EXPECT_EQ(u, 1);
}

TEST_F(Widgets, SliderFollowsPressAndDrag) {
    RectTransform& area = CreateRect(world, "Slider", root(), {0.5f, 0.5f}, {400, 40});
    arena::ui::AddImage(area, Color(0.3f));
    RectTransform& fill = arena::ui::CreateStretched(world, "Fill", area.transform());
    arena::ui::AddImage(fill, Color(1));
    auto& slider = area.gameObject().AddComponent<Slider>();
    slider.fillRect = Ref<RectTransform>(fill);
    std::vector<float> seen;
    slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The rectangle runs from x 440 to 840.
    Press({540, 360});
    EXPECT_NEAR(slider.value(), 0.25f, 1e-4f);
    for (float x : {600.0f, 700.0f, 740.0f})
        MoveMouse({x, 370});
    EXPECT_NEAR(slider.value(), 0.75f, 1e-4f);
    MoveMouse({2000, 370});  // beyond the end: clamped
    Release({2000, 370});
    EXPECT_FLOAT_EQ(slider.value(), 1);
    EXPECT_GE(seen.size(), 4u);
    ui->Layout();
    EXPECT_NEAR(fill.rect().width, 400, 1e-3f);

    slider.minValue = 0;
    slider.maxValue = 10;
    slider.wholeNumbers = true;
    Click({440 + 400 * 0.33f, 360});
    EXPECT_FLOAT_EQ(slider.value(), 3);
    ui->SetSelectedGameObject(&slider.gameObject());
    Key(KeyCode::Right);
    EXPECT_FLOAT_EQ(slider.value(), 4);
}

struct ScrollView : Widgets {
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Scrollbar* bar = nullptr;
    std::vector<Button*> rows;
    int rowClicks = 0;

    // A 300 × 200 viewport showing 10 rows of 50 (500 tall), with a vertical bar.
    void Make() {
        RectTransform& view = CreateRect(world, "Scroll", root(), {0.5f, 0.5f}, {300, 200});
        arena::ui::AddImage(view, Color(0.2f));
        view.gameObject().AddComponent<RectMask>();
        scroll = &view.gameObject().AddComponent<ScrollRect>();
        content = &CreateRect(world, "Content", view.transform(), {0.5f, 1}, {300, 0});
        auto& layout = content->gameObject().AddComponent<VerticalLayoutGroup>();
        layout.childControlWidth = layout.childForceExpandWidth = true;
        content->gameObject().AddComponent<ContentSizeFitter>().verticalFit =
            FitMode::PreferredSize;
        for (int i = 0; i < 10; ++i) {
            rows.push_back(&CreateButton(world, "Row" + std::to_string(i), content->transform(),
                                         {0.5f, 0.5f}, {300, 50}, {0, 0}, "Row"));
            rows.back()->onClick.AddListener([this] { ++rowClicks; });
        }
        RectTransform& barRect = CreateRect(world, "Bar", view.transform(), {1, 0.5f}, {20, 200});
        arena::ui::AddImage(barRect, Color(0.4f));
        bar = &barRect.gameObject().AddComponent<Scrollbar>();
        scroll->content = Ref<RectTransform>(*content);
        scroll->verticalScrollbar = Ref<Scrollbar>(bar);
        scroll->Awake();  // listens to the bar set after creation
    }
};

TEST_F(ScrollView, DragMovesTheContentWithinItsEdgesAndCancelsTheClick) {
    Make();
    ui->Layout();
    // Viewport y 260..460: the content (500 tall) starts with its top at the viewport's top.
    EXPECT_FLOAT_EQ(content->rect().y + content->rect().height, 460);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1);
    EXPECT_NEAR(bar->size, 0.4f, 1e-4f);

    // Dragging up by 100 shows two rows further down; the row pressed is not clicked.
    Drag({600, 300}, {600, 400});
    ui->Layout();
    EXPECT_NEAR(content->rect().y + content->rect().height, 560, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 1 - 100.0f / 300.0f, 1e-4f);
    EXPECT_NEAR(bar->value(), scroll->normalizedPosition().y, 1e-4f);
    EXPECT_EQ(rowClicks, 0);

    // Far past the end: the content's bottom stops at the viewport's bottom.
    Drag({600, 270}, {600, 700});
    ui->Layout();
    EXPECT_NEAR(content->rect().y, 260, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-4f);

    // A row scrolled out of the viewport is clipped: a click above the viewport misses it.
    EXPECT_EQ(ui->Raycast({600, 480}), nullptr);
    // A still click clicks the row.
    Click({600, 300});
    EXPECT_EQ(rowClicks, 1);

    // The bar moves the content back to the top.
    bar->SetValue(1);
    ui->Layout();
    EXPECT_NEAR(content->rect().y + content->rect().height, 460, 1e-3f);
    // So does the wheel, in steps.
    input->Scroll({0, -2});
    Step();
    ui->Layout();
    EXPECT_NEAR(content->rect().y + content->rect().height, 460 + 2 * scroll->scrollSensitivity,
                1e-3f);
}

struct Field : Widgets {
    InputField* field = nullptr;
    std::vector<std::string> submitted, ended;
    void Make() {
        RectTransform& rt = CreateRect(world, "Field", root(), {0.5f, 0.5f}, {300, 50});
        arena::ui::AddImage(rt, Color(1));
        field = &rt.gameObject().AddComponent<InputField>();
        Text& text = arena::ui::CreateText(world, rt.transform(), "", 24, TextAnchor::MiddleLeft,
                                           Color(0, 0, 0, 1));
        field->textComponent = Ref<Text>(text);
        field->onSubmit.AddListener([this](const std::string& s) { submitted.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
    }
};

TEST_F(Field, IntegerModeAndLengthLimit) {
    Make();
    field->contentType = ContentType::IntegerNumber;
    field->characterLimit = 4;
    Click({640, 360});
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(ui->focusedInputField(), field);
    Type("1a2-");
    EXPECT_EQ(field->text(), "12");
    field->SetCaret(0);
    Type("-");
    EXPECT_EQ(field->text(), "-12");
    field->SetCaret(0);
    Type("5");  // nothing may go before the minus
    EXPECT_EQ(field->text(), "-12");
    field->SetCaret(3);
    Type("3456");
    EXPECT_EQ(field->text(), "-123");  // four characters at most
    // Text set by code is filtered the same way.
    field->SetText("x98765");
    EXPECT_EQ(field->text(), "9876");
}

TEST_F(Field, EditingKeysSelectionSubmitAndEscape) {
    Make();
    field->SetText("hello");
    Click({640, 360});
    EXPECT_EQ(field->selectedText(), "hello");  // focusing selects everything
    Key(KeyCode::End);
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "hell");
    input->PressKey(KeyCode::LeftShift);
    Key(KeyCode::Left);
    Key(KeyCode::Left);
    input->ReleaseKey(KeyCode::LeftShift);
    EXPECT_EQ(field->selectedText(), "ll");
    Type("LP");  // replaces the selection
    EXPECT_EQ(field->text(), "heLP");
    Type("é!");
    EXPECT_EQ(field->text(), "heLPé!");
    Key(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(submitted, std::vector<std::string>{"heLPé!"});

    // Escape gives back the text from before the edit and submits nothing.
    Click({640, 360});
    Type("zzz");
    Key(KeyCode::Escape);
    EXPECT_EQ(field->text(), "heLPé!");
    EXPECT_EQ(submitted.size(), 1u);
    EXPECT_EQ(ended.size(), 2u);
    // Clicking elsewhere ends editing too.
    Click({640, 360});
    Click({10, 10});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ui->selectedObject(), nullptr);
}

TEST_F(Widgets, TabAndArrowsMoveTheFocusAndReturnPresses) {
    MakeColumn();
    buttons[1]->interactable = false;
    Key(KeyCode::Tab);
    EXPECT_EQ(ui->selectedObject(), &buttons[0]->gameObject());
    Key(KeyCode::Tab);  // skips the one that is not interactable
    EXPECT_EQ(ui->selectedObject(), &buttons[2]->gameObject());
    Key(KeyCode::Tab);  // and wraps
    EXPECT_EQ(ui->selectedObject(), &buttons[0]->gameObject());
    input->PressKey(KeyCode::LeftShift);
    Key(KeyCode::Tab);
    input->ReleaseKey(KeyCode::LeftShift);
    EXPECT_EQ(ui->selectedObject(), &buttons[2]->gameObject());
    Key(KeyCode::Return);
    EXPECT_EQ(clicks[2], 1);
    buttons[1]->interactable = true;
    Key(KeyCode::Up);
    EXPECT_EQ(ui->selectedObject(), &buttons[1]->gameObject());
    Key(KeyCode::Up);
    EXPECT_EQ(ui->selectedObject(), &buttons[0]->gameObject());
    Key(KeyCode::Up);  // nothing above: the focus stays
    EXPECT_EQ(ui->selectedObject(), &buttons[0]->gameObject());
}

TEST_F(Widgets, PointerOverUiWhileATouchIsDownOnAButton) {
    MakeColumn();
    Vector2 on = CenterOf(*buttons[0]);
    input->TouchDown(7, on);
    Step();
    EXPECT_TRUE(ui->IsPointerOverUI(0));  // the first finger is pointer 0
    EXPECT_TRUE(ui->IsPointerOverUI());
    EXPECT_EQ(buttons[0]->currentState(), SelectionState::Pressed);
    // A second finger on empty space is not over a widget.
    input->TouchDown(8, {50, 50});
    Step();
    EXPECT_FALSE(ui->IsPointerOverUI(1));
    input->TouchUp(7, on);
    Step();
    EXPECT_EQ(clicks[0], 1);
    Step();
    EXPECT_FALSE(ui->IsPointerOverUI(0));
    EXPECT_FALSE(ui->IsPointerOverUI());
    // The mouse reports hovering; a touch that began and ended within one frame still clicks.
    MoveMouse(CenterOf(*buttons[1]));
    EXPECT_TRUE(ui->IsPointerOverUI(MOUSE_POINTER_ID));
    EXPECT_EQ(buttons[1]->currentState(), SelectionState::Highlighted);
    input->TouchDown(9, CenterOf(*buttons[2]));
    input->TouchUp(9, CenterOf(*buttons[2]));
    Step();
    EXPECT_EQ(clicks[2], 1);
}

TEST_F(Widgets, ToggleGroupKeepsOneOn) {
    RectTransform& row = CreateRect(world, "Row", root(), {0.5f, 0.5f}, {300, 60});
    auto& group = row.gameObject().AddComponent<ToggleGroup>();
    row.gameObject().AddComponent<HorizontalLayoutGroup>();
    Toggle* toggles[3];
    for (int i = 0; i < 3; ++i) {
        RectTransform& t =
            CreateRect(world, "T" + std::to_string(i), row.transform(), {0.5f, 0.5f}, {100, 60});
        arena::ui::AddImage(t, Color(1));
        toggles[i] = &t.gameObject().AddComponent<Toggle>();
        toggles[i]->isOn = i == 0;
        toggles[i]->group = Ref<ToggleGroup>(group);
        toggles[i]->OnEnable();  // joins the group set after creation
    }
    Click(CenterOf(*toggles[2]));
    EXPECT_FALSE(toggles[0]->isOn);
    EXPECT_TRUE(toggles[2]->isOn);
    Click(CenterOf(*toggles[2]));  // the one that is on stays on
    EXPECT_TRUE(toggles[2]->isOn);
    group.allowSwitchOff = true;
    Click(CenterOf(*toggles[2]));
    EXPECT_FALSE(group.AnyTogglesOn());
}

TEST_F(Widgets, DropdownOpensOverEverythingAndPicks) {
    RectTransform& rt = CreateRect(world, "Drop", root(), {0.5f, 0.5f}, {200, 40});
    arena::ui::AddImage(rt, Color(1));
    auto& drop = rt.gameObject().AddComponent<Dropdown>();
    drop.options = {"Death match", "Team death match", "Battle royale"};
    Text& caption = arena::ui::CreateText(world, rt.transform(), "", 20);
    drop.captionText = Ref<Text>(caption);
    int changed = -1;
    drop.onValueChanged.AddListener([&](int v) { changed = v; });
    Step();
    EXPECT_EQ(caption.text, "Death match");
    Click({640, 360});
    ASSERT_TRUE(drop.IsExpanded());
    // Items hang below the caption, 40 each: the third one's centre is 100 below its bottom.
    Click({640, 340 - 100});
    EXPECT_FALSE(drop.IsExpanded());
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(caption.text, "Battle royale");
    // A click outside closes the list and changes nothing.
    Click({640, 360});
    Step();
    Click({20, 700});
    EXPECT_FALSE(drop.IsExpanded());
    EXPECT_EQ(drop.value(), 2);
}

TEST_F(Widgets, OverlayScalesToTheReferenceResolution) {
    Button& b = CreateButton(world, "B", root(), {1, 0}, {200, 100}, {-20, 20}, "Go");
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    struct Case {
        int w, h;
        float scale;
    } cases[] = {{1280, 720, 1}, {2560, 1440, 2}, {720, 1280, 1}, {640, 360, 0.5f}};
    for (const Case& c : cases) {
        ui->SetScreenSize(c.w, c.h);
        ui->Layout();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
        // The lower-right corner button, 20 units in from the edges, in pixels.
        Vector2 pixel = Vector2(static_cast<float>(c.w), 0) + Vector2(-120, 70) * c.scale;
        EXPECT_NE(ui->Raycast(pixel), nullptr) << c.w << "x" << c.h;
    }
    ui->SetScreenSize(2560, 1440);
    Click({2560 - 240, 140});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, WorldSpaceCanvasFollowsItsProjectedPosition) {
    GameObject& anchor = world.CreateGameObject("Head");
    auto& c = anchor.AddComponent<RectTransform>();
    c.sizeDelta = {100, 20};
    auto& worldCanvas = anchor.AddComponent<Canvas>();
    worldCanvas.renderMode = RenderMode::WorldSpace;
    arena::ui::AddImage(c, Color(1));
    ui->Layout();
    EXPECT_FALSE(worldCanvas.visible());  // no projection yet
    ui->worldToScreen = [](Vector3 p) { return Vector3(p.x * 10 + 640, p.z * 10 + 360, 5); };
    anchor.transform().SetPosition({10, 0, 5});
    ui->Layout();
    EXPECT_TRUE(worldCanvas.visible());
    EXPECT_EQ(c.rect(), (Rect{690, 400, 100, 20}));
    EXPECT_EQ(ui->Raycast({740, 410}), &anchor);
}

// A screen authored as a template: the canvas, a button with its label, a slider.
TEST(WidgetContent, ScreensLoadFromTemplates) {
    WorldOptions options;
    options.contentDir = ARENA_TEST_DATA_DIR "/../platform/ui/content";
    World world(options);
    RegisterWidgetTypes(world.components());
    UISystem& ui = InstallUI(world);
    GameObject* screen = world.Instantiate("test_screen");
    ASSERT_NE(screen, nullptr);
    ui.Layout();
    auto* play = screen->transform().Find("Play")->gameObject().GetComponent<Button>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetComponent<RectTransform>()->rect(), (Rect{540, 300, 200, 60}));
    EXPECT_EQ(play->targetGraphic.get(), play->GetComponent<Image>());
    auto* label = screen->transform().Find("Play/Label")->gameObject().GetComponent<Text>();
    EXPECT_EQ(label->text, "Play");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label->color, Color(1, 0.8f, 0, 1));
    auto* slider = screen->transform().Find("Volume")->gameObject().GetComponent<Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_NE(slider->fillRect.get(), nullptr);
}

}  // namespace
}  // namespace arena::test
