/*
 * Guards the client's calls by the ad's state and passes them on through a weak pointer, so they
 * reach nothing once the service is gone.
 */
#include "platform/ads/MobileAd.hpp"

#include "platform/ads/MobileAdSdk.hpp"

namespace ll {

void MobileAd::loadAd(const AdRequest& request) {
    if (state_ == AdState::Released) return;
    lastRequest_ = request;
    ++loads_;
    if (auto sdk = sdk_.lock()) sdk->loadRequested(*this);
}

void MobileAd::loadAd(const AdRequest& request, const std::string& adUnitId) {
    adUnitId_ = adUnitId;
    loadAd(request);
}

void MobileAd::show() {
    if (state_ != AdState::Loaded || showing_ || kind_ == Kind::Banner) return;
    if (auto sdk = sdk_.lock()) sdk->showRequested(*this);
}

void MobileAd::destroy() {
    if (state_ == AdState::Released) return;
    if (auto sdk = sdk_.lock()) sdk->destroyed(*this);
    // Set here as well, so the ad ends up released even without a service.
    state_ = AdState::Released;
}

}  // namespace ll
