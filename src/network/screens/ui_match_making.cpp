/*
 * Drives the matchmaking panel from the network manager. The buttons only pass start and stop
 * requests on; the panel keeps no search state of its own, and Update asks the manager each frame
 * whether a search is running and when it began, then refreshes the text and the two object
 * groups.
 */
#include "network/screens/ui_match_making.h"

#include <cmath>

#include "data/formats.h"
#include "network/simple_room_network_manager.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "ui/widget_values.h"

namespace arena {

void UIMatchMaking::Awake() {
    UIBase::Awake();
    // The listeners capture this reference and test it on each click, so a click does nothing once
    // the panel is gone.
    Ref<UIMatchMaking> self(this);
    if (buttonStartMatchMaking)
        buttonStartMatchMaking->onClick.AddListener([self] {
            if (self) self->OnClickStartMatchMaking();
        });
    if (buttonStopMatchMaking)
        buttonStopMatchMaking->onClick.AddListener([self] {
            if (self) self->OnClickStopMatchMaking();
        });
}

void UIMatchMaking::OnClickStartMatchMaking() {
    if (auto* manager = SimpleRoomNetworkManager::Singleton()) manager->StartMatchMaking();
}

void UIMatchMaking::OnClickStopMatchMaking() {
    if (auto* manager = SimpleRoomNetworkManager::Singleton()) manager->StopMatchMaking();
}

std::string UIMatchMaking::ElapsedText(float seconds) {
    // Negative durations count as zero and fractions are dropped. Hours are not shown: 3725 s is
    // 62 minutes and 5 seconds, and 62 % 60 leaves "02:05".
    const int64_t whole = seconds > 0 ? static_cast<int64_t>(std::floor(seconds)) : 0;
    return Format::ZeroPadded((whole / 60) % 60, 2) + ":" + Format::ZeroPadded(whole % 60, 2);
}

void UIMatchMaking::Update() {
    auto* manager = SimpleRoomNetworkManager::Singleton();
    if (!manager) return;
    const bool matching = manager->isMatchMaking();
    if (textMatchMakingCount) {
        std::string text = formatMatchMakingCount;
        const std::string elapsed =
            ElapsedText(Time::unscaledTime() - manager->startMatchMakingTime());
        // Replaces each "{0}", three characters long, and resumes the search after the inserted
        // text, so that text is never scanned again.
        for (size_t at = text.find("{0}"); at != std::string::npos;
             at = text.find("{0}", at + elapsed.size()))
            text.replace(at, 3, elapsed);
        SetText(textMatchMakingCount, std::move(text));
    }
    // One flag read drives both groups, so they switch in the same frame and in opposite
    // directions.
    SetActive(showingObjectsWhileMatchMaking, matching);
    SetActive(hiddingObjectsWhileMatchMaking, !matching);
}

}  // namespace arena

namespace arena {

void RegisterMatchMakingTypes(ComponentRegistry& registry) {
    registry.Register<UIMatchMaking>("UIMatchMaking", [](FieldReader& r, UIMatchMaking& m) {
        // The inherited fields are listed here directly, not through ReadUIBase, so a change to
        // that helper does not reach this panel.
        r("root", m.root)("hideOnAwake", m.hideOnAwake)("moveToLastSiblingOnShow",
                                                        m.moveToLastSiblingOnShow);
        r("formatMatchMakingCount", m.formatMatchMakingCount);
        r("textMatchMakingCount", m.textMatchMakingCount);
        r("showingObjectsWhileMatchMaking", m.showingObjectsWhileMatchMaking);
        r("hiddingObjectsWhileMatchMaking", m.hiddingObjectsWhileMatchMaking);
        r("buttonStartMatchMaking", m.buttonStartMatchMaking);
        r("buttonStopMatchMaking", m.buttonStopMatchMaking);
    });
}

}  // namespace arena
