/*
 * Puts a full-screen sheet over the game in test mode and reports how it ended.
 * InstallAdvertisementView hands the service a presenter, which builds the widgets and their view
 * when called with a placement. Countdown, Skip and destruction all end in Close, where closed_
 * lets the first result through and drops later ones.
 */
#include "platform/ui/advertisement_view.h"

#include <cmath>

#include "platform/ads/advertising.h"
#include "platform/ui/widget_builder.h"

namespace arena {

namespace {

std::string CountdownText(float seconds) {
    // Rounds up, so 4.2 seconds left reads 5 and 0.3 reads 1; a frame that overshoots the end
    // reads 0, not a negative number.
    return "Closes in " + std::to_string(static_cast<int>(std::ceil(std::max(0.0f, seconds))));
}

}  // namespace

void AdvertisementView::Skip() {
    Close(static_cast<int>(AdShowResult::Skipped));
}

void AdvertisementView::Update() {
    remainingSeconds -= world().time().unscaledDeltaTime;
    if (Text* t = countdown.get()) t->text = CountdownText(remainingSeconds);
    if (remainingSeconds <= 0) Close(static_cast<int>(AdShowResult::Finished));
}

void AdvertisementView::OnDestroy() {
    // After a normal ending this changes nothing, because closed_ is already set.
    Close(static_cast<int>(AdShowResult::Failed));
}

void AdvertisementView::Close(int result) {
    if (closed_) return;
    // Must be set before the calls below: destroying the object brings OnDestroy back here, which
    // would report Failed as a second result.
    closed_ = true;
    if (auto* ads = dynamic_cast<TestModeAdvertisingService*>(&AdvertisingService::Of(world())))
        ads->Finish(placement, static_cast<AdShowResult>(result));
    // When OnDestroy led here the object is already going and must not be destroyed again.
    if (!gameObject().IsDestroying()) world().Destroy(&gameObject());
}

void InstallAdvertisementView(World& world, float seconds) {
    auto* ads = dynamic_cast<TestModeAdvertisingService*>(&AdvertisingService::Of(world));
    if (!ads) return;
    // The presenter keeps this pointer, so the world must outlive it.
    World* w = &world;
    ads->SetPresenter([w, seconds](const std::string& placement) {
        World& world = *w;
        Canvas& canvas = ui::CreateCanvas(world, "Advertisement", 1000);
        world.DontDestroyOnLoad(canvas.gameObject());
        Transform& root = canvas.transform();
        RectTransform& sheet = ui::CreateStretched(world, "Sheet", root);
        ui::AddImage(sheet, Color(0.04f, 0.05f, 0.08f, 1));
        RectTransform& title = ui::CreateRect(world, "Title", root, {0.5f, 0.62f}, {900, 90});
        ui::CreateText(world, title.transform(), "Advertisement", 64).bold = true;
        RectTransform& where = ui::CreateRect(world, "Placement", root, {0.5f, 0.52f}, {900, 40});
        ui::CreateText(world, where.transform(), placement, 26, TextAnchor::MiddleCenter,
                       Color(0.7f, 0.75f, 0.85f, 1));
        RectTransform& count = ui::CreateRect(world, "Countdown", root, {0.5f, 0.42f}, {600, 50});
        Text& countText = ui::CreateText(world, count.transform(), CountdownText(seconds), 32);
        Button& skip = ui::CreateButton(world, "Skip", root, {1, 1}, {180, 64}, {-30, -30}, "Skip",
                                        Color(0.35f, 0.35f, 0.4f, 1));
        auto& view = canvas.gameObject().AddComponent<AdvertisementView>();
        view.placement = placement;
        view.remainingSeconds = seconds;
        view.countdown = Ref<Text>(countText);
        Ref<AdvertisementView> self(view);
        skip.onClick.AddListener([self] {
            if (self) self->Skip();
        });
    });
}

}  // namespace arena
