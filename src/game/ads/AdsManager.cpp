// Placeholder so callers link until the mediation lands; the ads work replaces this file.
#include "game/ads/AdsManager.hpp"

#include "engine/Registry.hpp"

namespace ll {

Handle<AdsManager> AdsManager::instance;
void AdsManager::ShowInterstitial() {}
void AdsManager::ShowLevelStartAd() {}
void AdsManager::ShowInterstitialOnPause() {}
void AdsManager::ShowRewardedVideo() {}
void AdsManager::LoadAds() {}

}  // namespace ll

using namespace ll;
LL_REFLECT(AdsManager) {
    r.op("ShowInterstitial", &AdsManager::ShowInterstitial);
    r.op("ShowLevelStartAd", &AdsManager::ShowLevelStartAd);
    r.op("ShowInterstitialOnPause", &AdsManager::ShowInterstitialOnPause);
    r.op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
    r.op("LoadAds", &AdsManager::LoadAds);
}
