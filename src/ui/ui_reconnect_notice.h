// The notice a player sees while the game gets back into its room after the connection
// dropped: "Reconnecting..." across the screen over the match, which carries on beneath it.
#pragma once

#include "platform/engine/world.h"
#include "platform/ui/graphic.h"

namespace arena {

class UIReconnectNotice : public Behaviour {
public:
    static constexpr const char* kText = "Reconnecting...";

    bool IsShown() const;

    void Awake() override;
    void Update() override;

private:
    Ref<GameObject> panel_;
};

// Puts the notice into the world once; it lives across scene loads.
void InstallReconnectNotice(World& world);

}  // namespace arena
