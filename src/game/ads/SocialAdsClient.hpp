#pragma once
#include <memory>
#include <string>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "platform/ads/SocialAd.hpp"

namespace ll {

// The game's own client of the social ad network: one interstitial and one rewarded video, two
// readiness flags, and the reward paid when a rewarded video is closed.
class SocialAdsClient : public ComponentOf<SocialAdsClient> {
  public:
    LL_CLASS(SocialAdsClient)
    std::string InterstitialId;  // from the settings, per installation
    std::string RewardedId;
    static Handle<SocialAdsClient> instance;
    std::shared_ptr<SocialAd> interstitialAd;
    bool isLoaded = false;
    bool didClose = false;
    std::shared_ptr<SocialAd> rewardedVideoAd;
    bool isrewardedLoaded = false;
    bool didCloserewarded = false;

    void LoadInterstitial();
    void ShowInterstitial();
    void LoadRewardedVideo();
    void ShowRewardedVideo();

    void onCreate() override;
    void onDestroy() override;

  private:
    void InterstitialLoaded();
    void InterstitialFailed(const std::string& error);
    void InterstitialClosed();
    void InterstitialActivityDestroyed();
    void RewardedVideoLoaded();
    void RewardedVideoFailed(const std::string& error);
    void RewardedVideoClosed();
    void RewardedVideoActivityDestroyed();
    void info(const std::string& line);
};

}  // namespace ll
