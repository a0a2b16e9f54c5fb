/*
 * Checks the ad's state before handing load, show and dispose to the service, which it holds
 * weakly.
 */
#include "platform/ads/SocialAd.hpp"

#include "platform/ads/SocialAdSdk.hpp"

namespace ll {

void SocialAd::load() {
    if (state_ == AdState::Released || state_ == AdState::Shown) return;
    if (auto sdk = sdk_.lock()) sdk->loadRequested(*this);
}

bool SocialAd::show() {
    if (state_ != AdState::Loaded) return false;
    auto sdk = sdk_.lock();
    // Also false when the service no longer exists.
    return sdk && sdk->showRequested(*this);
}

void SocialAd::dispose() {
    if (state_ == AdState::Released) return;
    if (auto sdk = sdk_.lock()) sdk->disposed(*this);
    state_ = AdState::Released;
}

}  // namespace ll
