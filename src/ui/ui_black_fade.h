// A full-screen fade to black (fade in: the overlay becomes opaque) and back (fade out), run on
// the overlay's canvas group; it blocks pointers while it covers the screen.
#pragma once

#include "platform/engine/event.h"
#include "platform/ui/canvas.h"

namespace arena {

class UIBlackFade : public Behaviour {
public:
    enum class FadeState { None = 0, FadeInDone = 1, FadeOutDone = 2 };

    Ref<CanvasGroup> blackFade;
    float fadeInSpeed = 5;
    float fadeOutSpeed = 3;
    bool prepareFadeOutOnStart = false;
    bool fadeOutOnStart = false;
    Event<> onFadeIn;   // the screen has become black
    Event<> onFadeOut;  // the screen has become clear

    FadeState CurrentFadeState() const { return currentFadeState; }
    void FadeIn();
    void FadeOut();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    FadeState currentFadeState = FadeState::None;
    bool isFadeIn = false, isFadeOut = false, isInitFadeIn = false, isInitFadeOut = false;
};

}  // namespace arena
