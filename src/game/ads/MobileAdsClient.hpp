#pragma once
#include <memory>
#include <string>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "platform/ads/AdRequest.hpp"
#include "platform/ads/MainThreadQueue.hpp"
#include "platform/ads/MobileAd.hpp"

namespace ll {

// The game's own client of the mobile ad network: interstitial, rewarded video and banner. The
// service raises its events on a thread of its own; every handler runs on the main thread.
class MobileAdsClient : public ComponentOf<MobileAdsClient> {
  public:
    LL_CLASS(MobileAdsClient)
    static std::shared_ptr<MobileAd> bannerView;
    std::shared_ptr<MobileAd> interstitial;
    std::shared_ptr<MobileAd> rewardBasedVideo;
    static Handle<MobileAdsClient> instance;

    bool IsAdLoaded();
    bool checkRewardedVideo();
    void ShowInterstitial();
    void ShowRewardBasedVideo();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void RequestCalls();
    void RequestBanner();
    void HideBanner();
    AdRequest createAdRequest();

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoRewarded(const MobileAd::Reward& reward);
    void HandleRewardBasedVideoLeftApplication();

    void onCreate() override;
    void onStart() override;

  private:
    // Wraps a handler so that, called on the service's thread, it runs on the main thread.
    struct MainHop;
    MainHop hop();
    std::string setting(const char* key) const;
    std::shared_ptr<MainThreadQueue> toMain_;
};

}  // namespace ll
