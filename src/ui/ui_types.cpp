/*
 * Binds the UI components to the registry and feeds widget state into gameplay input.
 * RegisterUITypes pairs class names with functions that read their fields, partly by itself and
 * partly through the other groups' Register functions. InstallGameUI hangs a listener on the UI
 * system that runs once input has been processed and passes on whether a text field has focus and
 * whether the pointer is over a widget. GameUIGate, one per world, remembers both the installation
 * and the values last passed on.
 */
#include "ui/ui_types.h"

#include <utility>

#include "character/input_focus.h"
#include "platform/ui/ui_system.h"
#include "ui/ignore_ui_raycast_when_inactive.h"
#include "ui/ui_black_fade.h"
#include "ui/ui_character_overhead.h"
#include "ui/ui_chat.h"
#include "ui/ui_circle.h"
#include "ui/ui_direction_control.h"
#include "ui/ui_gameplay.h"
#include "ui/ui_last_match_result.h"
#include "ui/ui_main_menu.h"
#include "ui/ui_message_dialog.h"
#include "ui/ui_orientation_layout.h"
#include "ui/ui_product.h"
#include "ui/ui_reconnect_notice.h"
#include "ui/ui_scores.h"
#include "ui/ui_weapon_entry.h"

namespace arena {

void ReadUIBase(FieldReader& r, UIBase& s) {
    r("root", s.root)("hideOnAwake", s.hideOnAwake)("moveToLastSiblingOnShow",
                                                    s.moveToLastSiblingOnShow);
}

void RegisterUITypes(ComponentRegistry& registry) {
    RegisterWeaponEntryTypes(registry);
    RegisterGameplayScreenTypes(registry);
    RegisterScoreViewTypes(registry);
    RegisterOverheadTypes(registry);
    RegisterChatTypes(registry);
    registry.Register<UIBase>("UIBase", ReadUIBase);
    registry.Register<UIMessageDialog>("UIMessageDialog", [](FieldReader& r, UIMessageDialog& d) {
        // The dialog is a UIBase, so the shared reader takes the base fields first; a field added
        // there reaches both registrations.
        ReadUIBase(r, d);
        r("textMessage", d.textMessage);
    });
    registry.Register<UIBlackFade>("UIBlackFade", [](FieldReader& r, UIBlackFade& f) {
        r("blackFade", f.blackFade)("fadeInSpeed", f.fadeInSpeed)("fadeOutSpeed", f.fadeOutSpeed);
        r("prepareFadeOutOnStart", f.prepareFadeOutOnStart)("fadeOutOnStart", f.fadeOutOnStart);
    });
    registry.Register<UICircle>("UICircle", [](FieldReader& r, UICircle& c) {
        r("color", c.color)("raycastTarget", c.raycastTarget)("fill", c.fill);
        r("thickness", c.thickness)("segments", c.segments);
        // Zero and negative counts are reported; 1 is the smallest that passes.
        if (c.segments < 1) r.Fail("segments", "must be at least 1");
        // The amount is reached through a getter and a setter, so a local seeded with the present
        // value stands in as the variable the reader needs.
        float amount = c.FillAmount();
        r("fillAmount", amount);
        c.SetFillAmount(amount);
        std::string texture;
        r("texture", texture);
        // An empty path skips the check and goes to SetTexture as it is.
        if (!texture.empty() && !IsSafeContentPath(texture))
            r.Fail("texture", "must be a relative path inside the content folder");
        c.SetTexture(texture);
    });
    registry.Register<UIDirectionControl>("UIDirectionControl",
                                          [](FieldReader& r, UIDirectionControl& d) {
                                              r("m_UseRelativePosition", d.m_UseRelativePosition)(
                                                  "m_UseRelativeRotation", d.m_UseRelativeRotation);
                                          });
    registry.Register<IgnoreUiRaycastWhenInactive>("IgnoreUiRaycastWhenInactive");
    RegisterProductViewTypes(registry);
    RegisterMainMenuTypes(registry);
    RegisterLastMatchResultTypes(registry);
    RegisterOrientationLayoutTypes(registry);
}

namespace {
// What the gate last wrote: it writes only changes, so whatever else sets InputFocus (a test, a
// screen of its own) holds until the widgets' state changes.
struct GameUIGate {
    bool installed = false;
    InputFocus written;
};
}  // namespace

void InstallGameUI(World& world) {
    UISystem& ui = InstallUI(world);
    GameUIGate& gate = world.Global<GameUIGate>();
    // The exchange returns the old flag while setting it, so a second call for the same world
    // leaves here and does not add a second listener.
    if (std::exchange(gate.installed, true)) return;
    InstallReconnectNotice(world);
    World* w = &world;
    ui.onInputProcessed.AddListener([w, &ui] {
        GameUIGate& g = w->Global<GameUIGate>();
        InputFocus& focus = w->Global<InputFocus>();
        bool typing = ui.focusedInputField() != nullptr, over = ui.IsPointerOverUI();
        // The comparison is with the value last written, not with focus itself. If a test sets
        // pointerOverUI to true while the pointer is off the widgets, over and written are both
        // false and the true stays; it goes once the pointer has entered a widget and left again.
        if (typing != g.written.textFieldFocused) focus.textFieldFocused = typing;
        if (over != g.written.pointerOverUI) focus.pointerOverUI = over;
        // Must come after both comparisons, or no change would ever be seen.
        g.written = {typing, over};
    });
}

}  // namespace arena
