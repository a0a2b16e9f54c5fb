#pragma once
#include <string>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "platform/ads/EngineVideoAds.hpp"

namespace ll {

// The single entry point for ads: picks which network serves each request. It holds no ad of its
// own and asks every network for its readiness at the moment of the request.
class AdsManager : public ComponentOf<AdsManager> {
  public:
    LL_CLASS(AdsManager)
    using ShowResult = EngineVideoAds::ShowResult;
    static Handle<AdsManager> instance;

    void ShowInterstitial();
    void ShowLevelStartAd();
    void ShowInterstitialOnPause();
    void ShowRewardedVideo();
    void LoadAds();
    void HandleShowResult(ShowResult result);
    // The scene and its load mode are not used.
    void OnLevelFinishedLoading(const std::string& scene);

    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;

  private:
    bool offline() const;
    bool surviving() const { return instance.get() == this; }
};

}  // namespace ll
