/*
 * Fades an overlay's alpha over successive updates. FadeIn and FadeOut only set flags; Update does
 * the work, and the later call wins because each clears the other's flag.
 */
#include "ui/ui_black_fade.h"

#include "platform/engine/world.h"

namespace arena {

void UIBlackFade::Awake() {
    if (CanvasGroup* g = blackFade.get())
        g->alpha = prepareFadeOutOnStart || fadeOutOnStart ? 1.0f : 0.0f;
}

void UIBlackFade::Start() {
    if (fadeOutOnStart) FadeOut();
}

void UIBlackFade::FadeIn() {
    // Makes the next Update restart from alpha 0, even in the middle of a fade.
    isInitFadeIn = false;
    isFadeIn = true;
    isFadeOut = false;
}

void UIBlackFade::FadeOut() {
    isInitFadeOut = false;
    isFadeIn = false;
    isFadeOut = true;
}

void UIBlackFade::Update() {
    CanvasGroup* g = blackFade.get();
    if (!g) return;
    float dt = world().time().deltaTime;
    if (isFadeIn) {
        if (!isInitFadeIn) {
            g->alpha = 0;
            g->blocksRaycasts = true;
            isInitFadeIn = true;
        }
        // Each step covers a share of the remaining distance: at speed 5 and 0.02 seconds alpha
        // goes 0, 0.1, 0.19. It only creeps towards 1, hence the jump from 0.95.
        g->alpha = Math::Lerp(g->alpha, 1, fadeInSpeed * dt);
        if (g->alpha >= 0.95f) {
            g->alpha = 1;
            onFadeIn.Invoke();
            isFadeIn = false;
            currentFadeState = FadeState::FadeInDone;
        }
    } else if (isFadeOut) {
        if (!isInitFadeOut) {
            g->alpha = 1;
            g->blocksRaycasts = true;
            isInitFadeOut = true;
        }
        g->alpha = Math::Lerp(g->alpha, 0, fadeOutSpeed * dt);
        if (g->alpha <= 0.05f) {
            g->alpha = 0;
            onFadeOut.Invoke();
            g->blocksRaycasts = false;
            isFadeOut = false;
            currentFadeState = FadeState::FadeOutDone;
        }
    }
}

}  // namespace arena
