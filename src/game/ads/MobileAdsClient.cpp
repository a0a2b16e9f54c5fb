// Placeholder so callers link until the ad client lands; the ads work replaces this file.
#include "game/ads/MobileAdsClient.hpp"

#include "engine/Registry.hpp"

namespace ll {

Handle<MobileAdsClient> MobileAdsClient::instance;
bool MobileAdsClient::IsAdLoaded() { return false; }
bool MobileAdsClient::checkRewardedVideo() { return false; }
void MobileAdsClient::ShowInterstitial() {}
void MobileAdsClient::ShowRewardBasedVideo() {}
void MobileAdsClient::RequestInterstitial() {}
void MobileAdsClient::RequestRewardBasedVideo() {}
void MobileAdsClient::RequestBanner() {}
void MobileAdsClient::HideBanner() {}

}  // namespace ll

using namespace ll;
LL_REFLECT(MobileAdsClient) { r.op("RequestBanner", &MobileAdsClient::RequestBanner); }
