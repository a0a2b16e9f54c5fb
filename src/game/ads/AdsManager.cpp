/*
 * Routes each ad request to one of four sources: the mobile client, the social client, engine
 * video or location interstitials. One surviving instance initialises the social SDK and engine
 * video and subscribes to scene loads, each of which runs LoadAds. The Show methods then try the
 * sources in a fixed or alternating order; the alternation rests on a count kept in the saved
 * preferences. The result of a rewarded engine video comes back through HandleShowResult, which
 * tells DataScript when it was watched to the end.
 */
#include "game/ads/AdsManager.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Settings.hpp"
#include "game/ads/DataScript.hpp"
#include "game/ads/MobileAdsClient.hpp"
#include "game/ads/SocialAdsClient.hpp"
#include "game/core/SaveKeys.hpp"
#include "game/core/SurvivingInstance.hpp"
#include "platform/ads/LocationInterstitials.hpp"
#include "platform/ads/SocialAdSdk.hpp"

namespace ll {

Handle<AdsManager> AdsManager::instance;

namespace {
const char* const kLevelStart = "Level Start";
const char* const kPause = "Pause";
const char* const kAchievements = "Achievements";
const char* const kGameOver = "Game Over";
}  // namespace

void AdsManager::onCreate() {
    // A copy that loses the claim stops here, so it does not initialise the SDK a second time.
    if (!SurvivingInstance<AdsManager>::claim(*this, instance)) return;
    SocialAdSdk::of(runtime()).initialize();
}

void AdsManager::onStart() {
    if (!surviving()) return;
    EngineVideoAds::of(runtime()).initialize(runtime().settings().text("/ads/engineVideo/gameId"), false);
}

void AdsManager::onEnable() {
    if (!surviving()) return;  // a second copy is on its way out and must not hear scene loads
    runtime().onSceneLoaded(*this, [this](const std::string& scene) { OnLevelFinishedLoading(scene); });
}

void AdsManager::onDisable() {
    runtime().removeSceneLoaded(*this);
}

void AdsManager::OnLevelFinishedLoading(const std::string& /*scene*/) {
    LoadAds();
}

bool AdsManager::offline() const {
    return !runtime().device().online();
}

void AdsManager::LoadAds() {
    if (offline()) return;
    // A missing client simply has nothing to load.
    if (SocialAdsClient* social = SocialAdsClient::instance.get()) {
        social->LoadInterstitial();
        social->LoadRewardedVideo();
    }
    // The names cached here are those the Show methods ask for later, such as kGameOver as the
    // last resort of ShowInterstitial.
    auto& location = LocationInterstitials::of(runtime());
    for (const char* where : {kLevelStart, kPause, kAchievements, kGameOver})
        location.cacheInterstitial(where);
}

void AdsManager::ShowInterstitial() {
    if (offline()) return;
    auto& prefs = runtime().prefs();
    const int n = readSaved(prefs, keys::AdsCall);
    SocialAdsClient* social = SocialAdsClient::instance.get();
    MobileAdsClient* mobile = MobileAdsClient::instance.get();
    const bool mobileLoaded = mobile && mobile->IsAdLoaded();
    const bool socialLoaded = social && social->isLoaded;
    auto& engine = EngineVideoAds::of(runtime());
    // The saved count's parity picks who is asked first: at 4 the mobile client leads, at 5 the
    // social one. Engine video and then the location network follow in both cases.
    if ((n & 1) == 0) {
        if (mobileLoaded) {
            mobile->ShowInterstitial();
        } else if (socialLoaded) {
            social->ShowInterstitial();
            // The mobile client had nothing loaded on its turn, so a new ad is requested for a
            // later call.
            if (mobile) mobile->RequestInterstitial();
        } else if (engine.isReady()) {
            engine.show();
        } else {
            LocationInterstitials::of(runtime()).showInterstitial(kGameOver);
        }
    } else {
        if (socialLoaded) {
            social->ShowInterstitial();
        } else if (mobileLoaded) {
            if (social) social->LoadInterstitial();
            mobile->ShowInterstitial();
        } else if (engine.isReady()) {
            engine.show();
        } else {
            LocationInterstitials::of(runtime()).showInterstitial(kGameOver);
        }
    }
    // Written whichever source was chosen; the offline return above leaves the count as it was.
    writeSaved(prefs, keys::AdsCall, countOn(n));
}

// Shows a cached level-start ad without asking whether the device is online; only the fallback
// checks that and moves the saved count.
void AdsManager::ShowLevelStartAd() {
    auto& location = LocationInterstitials::of(runtime());
    if (location.hasInterstitial(kLevelStart))
        location.showInterstitial(kLevelStart);
    else
        ShowInterstitial();
}

void AdsManager::ShowInterstitialOnPause() {
    auto& engine = EngineVideoAds::of(runtime());
    if (engine.isReady())
        engine.show();
    else
        LocationInterstitials::of(runtime()).showInterstitial(kPause);
}

void AdsManager::ShowRewardedVideo() {
    if (offline()) return;
    SocialAdsClient* social = SocialAdsClient::instance.get();
    MobileAdsClient* mobile = MobileAdsClient::instance.get();
    auto& engine = EngineVideoAds::of(runtime());
    const std::string placement = runtime().settings().text("/ads/engineVideo/rewardedPlacementId");
    auto& location = LocationInterstitials::of(runtime());
    // The first ready source wins; when none is ready the call ends without an ad or a message.
    if (social && social->isrewardedLoaded) {
        social->ShowRewardedVideo();
    } else if (mobile && mobile->checkRewardedVideo()) {
        mobile->ShowRewardBasedVideo();
    } else if (engine.isReady(placement)) {
        // The video may end after this component is gone; the handle then gives null and the
        // result is dropped.
        Handle<AdsManager> self = this;
        engine.show(placement, {[self](ShowResult r) {
                        if (AdsManager* m = self.get()) m->HandleShowResult(r);
                    }});
    } else if (location.hasRewardedVideo(kAchievements)) {
        location.showRewardedVideo(kAchievements);
    }
}

void AdsManager::HandleShowResult(ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            runtime().log().error("The ad failed to be shown.");
            break;
        case ShowResult::Skipped:
            runtime().log().info("The ad was skipped before reaching the end.");
            break;
        // Only a finished video earns the reward; a skipped or failed one is just logged.
        case ShowResult::Finished:
            runtime().log().info("The ad was successfully shown.");
            DataScript::WatchAdSuccess();
            break;
    }
}

}  // namespace ll

// The op strings are the names a UiBinding calls by, so changing one cuts off the bindings that
// use the old name.
LL_REFLECT(AdsManager) {
    r.field("instance", &AdsManager::instance);
    r.op("ShowInterstitial", &AdsManager::ShowInterstitial);
    r.op("ShowLevelStartAd", &AdsManager::ShowLevelStartAd);
    r.op("ShowInterstitialOnPause", &AdsManager::ShowInterstitialOnPause);
    r.op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
    r.op("LoadAds", &AdsManager::LoadAds);
    r.op("HandleShowResult", &AdsManager::HandleShowResult);
    r.op("OnLevelFinishedLoading", &AdsManager::OnLevelFinishedLoading);
}
