/*
 * Builds a hidden text band once and shows it exactly while the room service reports that it is
 * rejoining.
 */
#include "ui/ui_reconnect_notice.h"

#include "network/room_access.h"
#include "platform/ui/widget_builder.h"

namespace arena {

bool UIReconnectNotice::IsShown() const {
    return panel_ && panel_->activeSelf();
}

void UIReconnectNotice::Awake() {
    World& w = world();
    // A 520 by 84 band anchored at the centre of the canvas.
    RectTransform& band =
        ui::CreateRect(w, "Panel", transform(), Vector2(0.5f, 0.5f), Vector2(520, 84));
    ui::AddImage(band, Color(0, 0, 0, 0.7f)).raycastTarget = false;
    ui::CreateText(w, band.transform(), kText, 40);
    panel_ = Ref<GameObject>(band.gameObject());
    panel_->SetActive(false);
}

void UIReconnectNotice::Update() {
    RoomService* rooms = Rooms();
    bool rejoining = rooms && rooms->Rejoining();
    // SetActive is called only when the state changes; no room service counts as not rejoining.
    if (panel_ && panel_->activeSelf() != rejoining) panel_->SetActive(rejoining);
}

void InstallReconnectNotice(World& world) {
    // A second call finds the existing notice and adds nothing.
    if (!world.FindObjectsOfType<UIReconnectNotice>().empty()) return;
    // Its own canvas above every screen of the match; it never catches a pointer.
    Canvas& canvas = ui::CreateCanvas(world, "ReconnectNotice", 1000);
    world.DontDestroyOnLoad(canvas.gameObject());
    canvas.gameObject().AddComponent<UIReconnectNotice>();
}

}  // namespace arena
