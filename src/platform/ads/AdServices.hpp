#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Object.hpp"
#include "platform/ads/AdOverlay.hpp"

namespace ll {

class SocialAdSdk;
class MobileAdSdk;
class EngineVideoAds;
class LocationInterstitials;

// The four simulated ad networks of one game run, on a surviving object of their own. They are
// driven either by a seeded automatic policy (play, demo) or by script commands (tests); the
// advert overlay shows whatever is on screen.
class AdServices : public ComponentOf<AdServices> {
  public:
    LL_CLASS(AdServices)
    enum class Policy { Manual, Automatic };
    // How a runtime's adverts are driven, chosen by the program before the first scene.
    struct Choice {
        // Scripts drive the networks unless told otherwise.
        Policy policy = Policy::Manual;
        // A person watches in the window and closes adverts; without one the policy closes them.
        bool viewerInWindow = false;
    };
    static Choice& choice(Runtime& rt);

    // Behaviour of the automatic policy, from the settings under /ads/simulation.
    struct Simulation {
        uint32_t seed = 1;
        double fillRate = 1.0;            // share of loads that fill
        double loadDelay = 1.5;           // seconds from a request to its outcome
        double videoLength = 8.0;         // seconds a rewarded video runs
        double interstitialLength = 5.0;  // seconds before an interstitial can be closed
        double skipAfter = 5.0;           // seconds before an engine video can be skipped
        double rewardAmount = 10.0;       // what the mobile network reports as earned
        std::string rewardType = "coins";
    };

    AdServices();
    AdServices(const AdServices&);
    ~AdServices() override;

    // The services of a runtime, created (surviving) on first use.
    static AdServices& in(Runtime& rt);

    SocialAdSdk& social() { return *social_; }
    MobileAdSdk& mobile() { return *mobile_; }
    EngineVideoAds& engineVideo() { return *engine_; }
    LocationInterstitials& location() { return *location_; }

    bool automatic() const;
    const Simulation& simulation() const { return sim_; }
    // One seeded draw against the fill rate.
    bool fill();
    // Runs `fn` after that many unscaled seconds (ads run on while the game is paused).
    void after(double seconds, std::function<void()> fn);
    double now() const;
    AdOverlay& view() { return overlay_; }
    void noteShown(const std::string& network, const std::string& kind);
    void noteBanners(int live) { liveBanners = live; }
    // Lines of the simulated services, at debug level so they never mix with the game's.
    void log(const std::string& line);

    // `ad NETWORK KIND EVENT [data]` of a script, as words after "ad" (quoted words keep a leading
    // quote). check: the form only; raise: delivers it, or says why it cannot be delivered.
    static std::string checkEvent(const std::vector<std::string>& words);
    std::string raiseEvent(const std::vector<std::string>& words);

    // The viewer's controls on the overlay.
    void CloseAd();
    void SkipAd();
    void ClickAd();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

    // Read by tests and scripts.
    Handle<Object> overlay, banner;
    Handle<Text> adHeadline, adTagline;
    int shows = 0;
    std::string lastShown;  // "MobileAdSdk interstitial"
    int liveBanners = 0;

  private:
    void readSettings();
    void rebuildView();
    struct Timer {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    Simulation sim_;
    std::mt19937 rng_{1};
    std::vector<Timer> timers_;
    uint64_t timerSeq_ = 0;
    AdOverlay overlay_;
    void makeNetworks();
    std::shared_ptr<SocialAdSdk> social_;
    std::shared_ptr<MobileAdSdk> mobile_;
    std::shared_ptr<EngineVideoAds> engine_;
    std::shared_ptr<LocationInterstitials> location_;
};

}  // namespace ll
