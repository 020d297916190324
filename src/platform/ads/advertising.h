// The advertising service a world talks to: initialise with a game identifier and a test flag,
// ask whether an advertisement is ready for a placement, show one, and hear how it finished.
// The built-in test-mode service is ready once initialised; a presenter (the full-screen
// "Advertisement" view) decides the result, and without one (headless runs) the configured
// result is reported on the next frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/world.h"

namespace arena {

// How a shown advertisement ended, as the service reports it. Values outside these three can
// arrive from a service and are read as a failure by the game.
enum class AdShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

// "finished", "skipped" or "failed" (any case); nullopt for anything else.
std::optional<AdShowResult> ParseAdShowResult(std::string_view text);
const char* ToString(AdShowResult result);

// Notifications of the service. Only the finish notice matters to the game; the others are
// there so a listener sees everything the service says.
class AdvertisingListener {
public:
    virtual ~AdvertisingListener() = default;
    virtual void OnAdsReady(const std::string& /*placement*/) {}
    virtual void OnAdsError(const std::string& /*message*/) {}
    virtual void OnAdsDidStart(const std::string& /*placement*/) {}
    virtual void OnAdsDidFinish(const std::string& placement, AdShowResult result) = 0;
};

class AdvertisingService : public WorldSystem {
public:
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsInitialized() const = 0;
    // A listener stays registered until removed; remove it before it is destroyed.
    virtual void AddListener(AdvertisingListener* listener) = 0;
    virtual void RemoveListener(AdvertisingListener* listener) = 0;
    virtual bool IsReady(const std::string& placement) const = 0;
    virtual void Show(const std::string& placement) = 0;

    // The world's service; a test-mode service is added the first time none is there.
    static AdvertisingService& Of(World& world);
};

class TestModeAdvertisingService : public AdvertisingService {
public:
    struct Options {
        AdShowResult headlessResult = AdShowResult::Finished;
    };
    // Shows the advertisement for a placement; it calls Finish when the viewer is done.
    using Presenter = std::function<void(const std::string& placement)>;

    TestModeAdvertisingService() = default;
    explicit TestModeAdvertisingService(Options options) : options_(options) {}

    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsInitialized() const override { return initialized_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    void AddListener(AdvertisingListener* listener) override;
    void RemoveListener(AdvertisingListener* listener) override;
    // Every placement is ready once the service is initialised.
    bool IsReady(const std::string& placement) const override;
    // Not ready: an error notice and a Failed finish. Otherwise a start notice, then the
    // presenter, or the headless result on the next frame.
    void Show(const std::string& placement) override;

    void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
    void SetHeadlessResult(AdShowResult result) { options_.headlessResult = result; }
    AdShowResult headlessResult() const { return options_.headlessResult; }
    // Reports the end of an advertisement to every listener.
    void Finish(const std::string& placement, AdShowResult result);
    // Placements shown and not finished yet.
    const std::vector<std::string>& showing() const { return showing_; }

    void BeginFrame(World& world) override;

private:
    template <class Notify>
    void NotifyAll(Notify&& notify);

    Options options_;
    bool initialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
    std::vector<AdvertisingListener*> listeners_;
    Presenter presenter_;
    std::vector<std::string> showing_;
    std::vector<std::pair<std::string, AdShowResult>> pending_;
};

}  // namespace arena
