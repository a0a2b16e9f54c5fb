#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/SocialAd.hpp"

namespace ll {

class AdServices;
class Runtime;

// The simulated social-network ad service: interstitial and rewarded-video ad objects, events on
// the main thread through the scene object each ad is registered with.
class SocialAdSdk : public std::enable_shared_from_this<SocialAdSdk> {
  public:
    explicit SocialAdSdk(AdServices& hub) : hub_(hub) {}
    static SocialAdSdk& of(Runtime& rt);

    void initialize();
    bool initialized() const { return initialized_; }
    std::shared_ptr<SocialAd> createInterstitial(const std::string& placementId);
    std::shared_ptr<SocialAd> createRewardedVideo(const std::string& placementId);

    // An event of a script: KIND interstitial|rewarded, EVENT as the ad raises it.
    std::string raise(const std::string& kind, const std::string& event, const std::string& text);
    // Ads of one kind created so far (released ones included), oldest first.
    std::vector<std::shared_ptr<SocialAd>> ads(SocialAd::Kind kind) const;

  private:
    friend class SocialAd;
    enum class Event {
        Loaded,
        Failed,
        Impression,
        Clicked,
        Closed,
        ActivityDestroyed,
        Validated,
        NotValidated
    };
    void loadRequested(SocialAd& ad);
    bool showRequested(SocialAd& ad);
    void disposed(SocialAd& ad);
    // Changes the ad's state and runs its handler, when it is still registered with a live object.
    void deliver(SocialAd& ad, Event e, const std::string& text = {});
    static const char* kindName(SocialAd::Kind k) {
        return k == SocialAd::Kind::Interstitial ? "interstitial" : "rewarded";
    }

    AdServices& hub_;
    bool initialized_ = false;
    std::vector<std::weak_ptr<SocialAd>> ads_;
    std::vector<std::shared_ptr<SocialAd>> onScreen_;  // kept alive while shown, whoever dropped them
};

}  // namespace ll
