#pragma once
#include "engine/Handle.hpp"
#include "engine/Object.hpp"

namespace ll {

// The single entry point for ads: picks which network serves each request.
class AdsManager : public ComponentOf<AdsManager> {
public:
    LL_CLASS(AdsManager)
    static Handle<AdsManager> instance;

    void ShowInterstitial();
    void ShowLevelStartAd();
    void ShowInterstitialOnPause();
    void ShowRewardedVideo();
    void LoadAds();
};

}  // namespace ll
