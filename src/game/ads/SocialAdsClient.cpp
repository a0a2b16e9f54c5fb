/*
 * Loads and shows one interstitial and one rewarded video from the social ad network, and pays the
 * pending reward when the video closes. For each kind, a show call without a ready ad starts a
 * load, the loaded event raises a readiness flag, and the next show call displays the ad and
 * clears the flag. Closing disposes of the ad. A second flag per kind records the close, so that a
 * later activity-destroyed event can be told from an ad that was cut off. Handlers call the
 * component directly through a handle, without a queue.
 */
#include "game/ads/SocialAdsClient.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/Settings.hpp"
#include "game/ads/DataScript.hpp"
#include "game/core/SurvivingInstance.hpp"
#include "platform/ads/SocialAdSdk.hpp"

namespace ll {

Handle<SocialAdsClient> SocialAdsClient::instance;

void SocialAdsClient::onCreate() {
    // A copy that loses the claim leaves before it reads any ids.
    if (!SurvivingInstance<SocialAdsClient>::claim(*this, instance)) return;
    const Settings& s = runtime().settings();
    // An id that already has a value wins; the settings only fill an empty one.
    if (InterstitialId.empty()) InterstitialId = s.text("/ads/social/interstitialId");
    if (RewardedId.empty()) RewardedId = s.text("/ads/social/rewardedId");
}

// Either pointer is null if that kind of ad was never loaded.
void SocialAdsClient::onDestroy() {
    if (interstitialAd) interstitialAd->dispose();
    if (rewardedVideoAd) rewardedVideoAd->dispose();
}

void SocialAdsClient::info(const std::string& line) {
    runtime().log().info(line);
}

// Replaces the current ad with a new object and attaches every handler before load(), so no event
// can arrive unheard.
void SocialAdsClient::LoadInterstitial() {
    interstitialAd = SocialAdSdk::of(runtime()).createInterstitial(InterstitialId);
    interstitialAd->registerWith(object());
    // Every handler works on whatever ad is current when the event arrives.
    Handle<SocialAdsClient> self = this;
    // Turns a member function into a callback that holds a handle instead of a bare pointer, so an
    // event arriving after the component is destroyed is ignored.
    auto on = [self](void (SocialAdsClient::*fn)()) {
        return [self, fn] {
            if (SocialAdsClient* c = self.get()) (c->*fn)();
        };
    };
    interstitialAd->setOnLoaded(on(&SocialAdsClient::InterstitialLoaded));
    interstitialAd->setOnFailed([self](const std::string& error) {
        if (SocialAdsClient* c = self.get()) c->InterstitialFailed(error);
    });
    interstitialAd->setOnImpression([self] {
        if (SocialAdsClient* c = self.get()) c->info("Interstitial ad logged impression.");
    });
    interstitialAd->setOnClicked([self] {
        if (SocialAdsClient* c = self.get()) c->info("Interstitial ad clicked.");
    });
    interstitialAd->setOnClosed(on(&SocialAdsClient::InterstitialClosed));
    interstitialAd->setOnActivityDestroyed(on(&SocialAdsClient::InterstitialActivityDestroyed));
    interstitialAd->load();
}

// Each load gives one show: a first call loads, a second shows the ad once its loaded event has
// come, and a third loads again. Offline with nothing ready, the call does nothing.
void SocialAdsClient::ShowInterstitial() {
    if (isLoaded) {
        // A released or still-loading current object shows nothing; the flag clears all the same.
        if (interstitialAd) interstitialAd->show();
        isLoaded = false;
    } else if (runtime().device().online()) {
        LoadInterstitial();
    }
}

void SocialAdsClient::LoadRewardedVideo() {
    rewardedVideoAd = SocialAdSdk::of(runtime()).createRewardedVideo(RewardedId);
    rewardedVideoAd->registerWith(object());
    Handle<SocialAdsClient> self = this;
    auto on = [self](void (SocialAdsClient::*fn)()) {
        return [self, fn] {
            if (SocialAdsClient* c = self.get()) (c->*fn)();
        };
    };
    // Only the pointer is captured, so the line must outlive the ad; the string literals passed
    // below last for the whole program.
    auto say = [self](const char* line) {
        return [self, line] {
            if (SocialAdsClient* c = self.get()) c->info(line);
        };
    };
    rewardedVideoAd->setOnLoaded(on(&SocialAdsClient::RewardedVideoLoaded));
    rewardedVideoAd->setOnFailed([self](const std::string& error) {
        if (SocialAdsClient* c = self.get()) c->RewardedVideoFailed(error);
    });
    rewardedVideoAd->setOnImpression(say("RewardedVideo ad logged impression."));
    rewardedVideoAd->setOnClicked(say("RewardedVideo ad clicked."));
    // The server's verdict is only logged and does not affect payment, which happens in
    // RewardedVideoClosed.
    rewardedVideoAd->setOnRewardValidated(say("Rewarded video ad validated by server"));
    rewardedVideoAd->setOnRewardNotValidated(
        say("Rewarded video ad not validated, or no response from server"));
    rewardedVideoAd->setOnClosed(on(&SocialAdsClient::RewardedVideoClosed));
    rewardedVideoAd->setOnActivityDestroyed(on(&SocialAdsClient::RewardedVideoActivityDestroyed));
    rewardedVideoAd->load();
}

// Follows the interstitial's cycle: one call loads, and a later one shows.
void SocialAdsClient::ShowRewardedVideo() {
    if (isrewardedLoaded) {
        if (rewardedVideoAd) rewardedVideoAd->show();
        isrewardedLoaded = false;
    } else {
        LoadRewardedVideo();
    }
}

// Clearing didClose starts a new cycle; left true from the previous ad, it would silence the
// activity-destroyed message for this one.
void SocialAdsClient::InterstitialLoaded() {
    info("Interstitial ad loaded.");
    isLoaded = true;
    didClose = false;
}

// The readiness flag is left alone, so after a failed first load it is still false and the next
// ShowInterstitial tries again.
void SocialAdsClient::InterstitialFailed(const std::string& error) {
    info("Interstitial ad failed to load with error: " + error);
}

// didClose is set before the ad is disposed of, so an activity-destroyed event that follows the
// close is ignored.
void SocialAdsClient::InterstitialClosed() {
    info("Interstitial ad did close.");
    didClose = true;
    if (interstitialAd) interstitialAd->dispose();
}

void SocialAdsClient::InterstitialActivityDestroyed() {
    if (didClose) return;
    info("Interstitial activity destroyed without being closed first.");
    info("Game should resume.");
}

void SocialAdsClient::RewardedVideoLoaded() {
    info("RewardedVideo ad loaded.");
    isrewardedLoaded = true;
    didCloserewarded = false;
}

void SocialAdsClient::RewardedVideoFailed(const std::string& error) {
    info("RewardedVideo ad failed to load with error: " + error);
}

void SocialAdsClient::RewardedVideoClosed() {
    info("Rewarded video ad did close.");
    didCloserewarded = true;
    if (rewardedVideoAd) rewardedVideoAd->dispose();
    // Paid on close, watched to the end or not.
    DataScript::WatchAdSuccess();
}

// Nothing is paid on this path: only RewardedVideoClosed calls WatchAdSuccess.
void SocialAdsClient::RewardedVideoActivityDestroyed() {
    if (didCloserewarded) return;
    info("Rewarded video activity destroyed without being closed first.");
    info("Game should resume. User should not get a reward.");
}

}  // namespace ll

LL_REFLECT(SocialAdsClient) {
    r.field("InterstitialId", &SocialAdsClient::InterstitialId);
    r.field("RewardedId", &SocialAdsClient::RewardedId);
    r.field("instance", &SocialAdsClient::instance);
    r.field("interstitialAd", &SocialAdsClient::interstitialAd);
    r.field("isLoaded", &SocialAdsClient::isLoaded);
    r.field("didClose", &SocialAdsClient::didClose);
    r.field("rewardedVideoAd", &SocialAdsClient::rewardedVideoAd);
    r.field("isrewardedLoaded", &SocialAdsClient::isrewardedLoaded);
    r.field("didCloserewarded", &SocialAdsClient::didCloserewarded);
    r.op("LoadInterstitial", &SocialAdsClient::LoadInterstitial);
    r.op("ShowInterstitial", &SocialAdsClient::ShowInterstitial);
    r.op("LoadRewardedVideo", &SocialAdsClient::LoadRewardedVideo);
    r.op("ShowRewardedVideo", &SocialAdsClient::ShowRewardedVideo);
}
