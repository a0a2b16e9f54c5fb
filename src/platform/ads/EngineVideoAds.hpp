#pragma once
#include <functional>
#include <memory>
#include <string>

namespace ll {

class AdServices;
class Runtime;

// The simulated video service of the engine: a default placement for interstitial videos and a
// rewarded placement, kept ready by the service itself once it is initialised. Results arrive on
// the main thread.
class EngineVideoAds : public std::enable_shared_from_this<EngineVideoAds> {
  public:
    enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
    struct ShowOptions {
        std::function<void(ShowResult)> resultCallback;  // called once, when the video ends
    };

    explicit EngineVideoAds(AdServices& hub) : hub_(hub) {}
    static EngineVideoAds& of(Runtime& rt);

    void initialize(const std::string& gameId, bool testMode);
    bool isInitialized() const { return initialized_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    // The default placement.
    bool isReady() const;
    bool isReady(const std::string& placementId) const;
    void show();
    void show(const std::string& placementId, ShowOptions options);

    // An event of a script: KIND default|rewarded, EVENT ready|unready|finished|skipped|failed.
    std::string raise(const std::string& kind, const std::string& event);

  private:
    struct Placement {
        std::string id;
        bool ready = false;
        bool showing = false;
        int overlayId = 0;
        int generation = 0;  // counts shows, so stale policy work is dropped
        std::function<void(ShowResult)> callback;
    };
    Placement* find(const std::string& placementId);
    const Placement* find(const std::string& placementId) const;
    void start(Placement& p);
    void end(Placement& p, ShowResult r);
    void refill(Placement& p);

    AdServices& hub_;
    bool initialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
    Placement default_, rewarded_;
};

}  // namespace ll
