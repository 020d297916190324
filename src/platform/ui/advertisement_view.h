// The test-mode advertising service's full-screen view: "Advertisement", the placement, a
// countdown and Skip. It reports Finished when the countdown ends, Skipped on Skip, and Failed
// if it goes away before either (its scene unloaded it, the program ended).
#pragma once

#include <string>

#include "platform/engine/world.h"
#include "platform/ui/graphic.h"

namespace arena {

class AdvertisementView : public Behaviour {
public:
    std::string placement;
    float remainingSeconds = 5;  // real time
    Ref<Text> countdown;

    void Skip();
    void Update() override;
    void OnDestroy() override;

private:
    void Close(int result);
    bool closed_ = false;
};

// Makes the world's test-mode advertising service show this view; a view lasts `seconds`.
// Without it (headless runs) the service answers with its configured result.
void InstallAdvertisementView(World& world, float seconds = 5);

}  // namespace arena
