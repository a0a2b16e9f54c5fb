#pragma once
#include "engine/Handle.hpp"
#include "engine/Object.hpp"

namespace ll {

// The game's own client of the mobile ad network: interstitial, rewarded video and banner.
class MobileAdsClient : public ComponentOf<MobileAdsClient> {
public:
    LL_CLASS(MobileAdsClient)
    static Handle<MobileAdsClient> instance;

    bool IsAdLoaded();
    bool checkRewardedVideo();
    void ShowInterstitial();
    void ShowRewardBasedVideo();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void RequestBanner();
    void HideBanner();
};

}  // namespace ll
