/*
 * Runs ad showings without an ad network and reports them to registered listeners, and converts
 * show results to and from text. Show announces the start, then either hands the placement to a
 * presenter or queues a result. BeginFrame delivers queued results through Finish, so without a
 * presenter the outcome arrives on a later BeginFrame, not inside Show.
 */
#include "platform/ads/advertising.h"

#include <algorithm>
#include <cctype>

namespace arena {

// Ignores case but needs the whole word: "Skipped" parses, while "skipped " with a trailing space
// gives nullopt.
std::optional<AdShowResult> ParseAdShowResult(std::string_view text) {
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "finished") return AdShowResult::Finished;
    if (lower == "skipped") return AdShowResult::Skipped;
    if (lower == "failed") return AdShowResult::Failed;
    return std::nullopt;
}

const char* ToString(AdShowResult result) {
    switch (result) {
        case AdShowResult::Finished:
            return "finished";
        case AdShowResult::Skipped:
            return "skipped";
        case AdShowResult::Failed:
            return "failed";
    }
    return "unknown";
}

AdvertisingService& AdvertisingService::Of(World& world) {
    if (auto* service = world.GetSystem<AdvertisingService>()) return *service;
    // To use a different service, add it to the world before the first call here.
    return world.AddSystem<TestModeAdvertisingService>();
}

void TestModeAdvertisingService::Initialize(const std::string& gameId, bool testMode) {
    gameId_ = gameId;
    testMode_ = testMode;
    initialized_ = true;
}

void TestModeAdvertisingService::AddListener(AdvertisingListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void TestModeAdvertisingService::RemoveListener(AdvertisingListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

bool TestModeAdvertisingService::IsReady(const std::string& /*placement*/) const {
    return initialized_;
}

template <class Notify>
void TestModeAdvertisingService::NotifyAll(Notify&& notify) {
    // A listener may remove itself (or another) while being notified.
    auto listeners = listeners_;
    for (AdvertisingListener* listener : listeners) {
        // Checks the live list again, so a listener removed earlier in this round is not called
        // through a stale pointer. One added during the round waits for the next.
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            notify(*listener);
    }
}

void TestModeAdvertisingService::Show(const std::string& placement) {
    if (!IsReady(placement)) {
        NotifyAll([&](AdvertisingListener& l) { l.OnAdsError("advertising is not initialised"); });
        pending_.emplace_back(placement, AdShowResult::Failed);
        return;
    }
    showing_.push_back(placement);
    NotifyAll([&](AdvertisingListener& l) { l.OnAdsDidStart(placement); });
    if (presenter_) {
        presenter_(placement);
    } else {
        // Only this branch queues a result; with a presenter, the showing stays in showing_ until
        // Finish is called for it.
        pending_.emplace_back(placement, options_.headlessResult);
    }
}

void TestModeAdvertisingService::Finish(const std::string& placement, AdShowResult result) {
    auto it = std::find(showing_.begin(), showing_.end(), placement);
    // A refused Show never entered showing_, so a missing entry is normal. Only one entry goes if
    // the placement is showing twice.
    if (it != showing_.end()) showing_.erase(it);
    NotifyAll([&](AdvertisingListener& l) { l.OnAdsDidFinish(placement, result); });
}

void TestModeAdvertisingService::BeginFrame(World& /*world*/) {
    // Taking the queue first lets a listener call Show from its callback; that result waits for
    // the next BeginFrame.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [placement, result] : pending)
        Finish(placement, result);
}

}  // namespace arena
