// The matchmaking panel: how long the search has run (mm:ss inside a format), objects shown only
// while matchmaking and objects shown only while not, and the start and stop buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "ui/ui_base.h"

namespace arena {

class Button;
class Text;

class UIMatchMaking : public UIBase {
public:
    std::string formatMatchMakingCount = "Matching...\n {0}";
    Ref<Text> textMatchMakingCount;
    std::vector<Ref<GameObject>> showingObjectsWhileMatchMaking;
    std::vector<Ref<GameObject>> hiddingObjectsWhileMatchMaking;
    // The buttons, wired to their handlers when the panel is created.
    Ref<Button> buttonStartMatchMaking;
    Ref<Button> buttonStopMatchMaking;

    void OnClickStartMatchMaking();
    void OnClickStopMatchMaking();
    // "mm:ss" of a duration: two-digit minutes of the hour and seconds (61 s is "01:01").
    static std::string ElapsedText(float seconds);

    void Awake() override;
    void Update() override;
};

void RegisterMatchMakingTypes(ComponentRegistry& registry);

}  // namespace arena
