/*
 * Follows the ad manager along its two paths: scene loads, after which it asks the networks for
 * new ads, and show calls, which pick a network and advance the saved AdsCall count. The tests
 * raise network events to decide which ads are ready, call the manager, then read the request
 * counts, the last ad shown or the log. AdsCall lives in the preferences and its value affects the
 * choice, so a test that needs a certain turn sets it first.
 */
#include <gtest/gtest.h>

#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/AdsTestRig.hpp"
#include "game/ads/MobileAdsClient.hpp"
#include "game/ads/SocialAdsClient.hpp"
#include "platform/ads/LocationInterstitials.hpp"
#include "platform/ads/SocialAdSdk.hpp"

namespace ll {
namespace {

// Null entries and components already marked destroyed are skipped, so a copy that has just
// removed itself does not count as a second one.
int liveCount(Runtime& rt, const std::string& cls) {
    int n = 0;
    for (Component* c : rt.liveComponents())
        if (c && !c->destroyed() && c->className() == cls) ++n;
    return n;
}

TEST(AdsManager, EverySceneLoadAsksForFreshAdsAndASecondManagerGoesAtOnce) {
    AdsTestRig rig;
    auto& location = LocationInterstitials::of(rig.rt);
    auto& social = SocialAdSdk::of(rig.rt);
    EXPECT_EQ(location.cacheRequests("Level Start"), 1);
    AdsManager* first = AdsManager::instance.get();
    ASSERT_NE(first, nullptr);

    // The same scene twice in a row: LoadAds twice.
    rig.load("MainMenu");
    rig.load("MainMenu");
    // One request at start and one for each of the two loads make 3 for each place.
    for (const char* where : {"Level Start", "Pause", "Achievements", "Game Over"})
        EXPECT_EQ(location.cacheRequests(where), 3) << where;
    auto interstitials = social.ads(SocialAd::Kind::Interstitial);
    ASSERT_FALSE(interstitials.empty());
    // The newest social interstitial must be the very object the client holds, or later events and
    // show calls would concern different ads.
    EXPECT_EQ(interstitials.back().get(), SocialAdsClient::instance->interstitialAd.get());
    EXPECT_EQ(interstitials.back()->state(), AdState::Requested);

    // The start-up scene again: its copies destroy themselves, the first manager still listens once.
    rig.load("Startup");
    rig.frames(1);
    EXPECT_EQ(AdsManager::instance.get(), first);
    EXPECT_EQ(liveCount(rig.rt, "AdsManager"), 1);
    EXPECT_EQ(liveCount(rig.rt, "SocialAdsClient"), 1);
    EXPECT_EQ(liveCount(rig.rt, "MobileAdsClient"), 1);
    // One more than the 3 above. A second manager listening to the same load would have made it 5.
    EXPECT_EQ(location.cacheRequests("Level Start"), 4);
}

TEST(AdsManager, MissingClientsAreSkippedAndTheCounterStillAdvances) {
    AdsTestRig rig;
    rig.rt.destroy(SocialAdsClient::instance->object());
    rig.rt.destroy(MobileAdsClient::instance->object());
    // The frame lets the destruction finish, after which the static instances must read as empty.
    rig.frames(1);
    ASSERT_FALSE(SocialAdsClient::instance);
    ASSERT_FALSE(MobileAdsClient::instance);
    ASSERT_EQ(rig.raise({"LocationInterstitials", "interstitial", "cached", "\"Game Over"}), "");
    AdsManager& m = *AdsManager::instance;
    m.ShowInterstitial();
    EXPECT_EQ(rig.ads().lastShown, "LocationInterstitials interstitial at Game Over");
    m.ShowInterstitial();
    m.ShowRewardedVideo();
    m.LoadAds();
    // The two interstitial calls take AdsCall from 0 to 2, and the rewarded call leaves it alone.
    // Just the first call had an ad ready, so the shows stay at 1.
    EXPECT_EQ(rig.rt.prefs().getInt("AdsCall", 0), 2);
    EXPECT_EQ(rig.ads().shows, 1);
}

TEST(AdsManager, OddCountAsksForANewSocialInterstitialBeforeTheMobileOneShows) {
    AdsTestRig rig;
    // At 5 the count is odd. The mobile ad is loaded and the social one has failed, so this turn
    // requests a social ad and shows the mobile one.
    rig.rt.prefs().setInt("AdsCall", 5);
    ASSERT_EQ(rig.raise({"MobileAdSdk", "interstitial", "loaded"}), "");
    ASSERT_EQ(rig.raise({"SocialAdSdk", "interstitial", "failed", "\"No fill"}), "");
    // Requests logged at start-up would match the search below, so they are cleared first.
    rig.rt.log().clear();
    AdsManager::instance->ShowInterstitial();
    const auto& lines = rig.rt.log().lines();
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(text) != std::string::npos) return int(i);
        return -1;
    };
    const int request = at("SocialAdSdk: interstitial requested");
    const int shown = at("MobileAdSdk: showing interstitial");
    // Both lines must exist before their order is compared: a missing request gives -1, which
    // would pass as earlier.
    ASSERT_GE(request, 0);
    ASSERT_GE(shown, 0);
    EXPECT_LT(request, shown);
    EXPECT_EQ(rig.rt.prefs().getInt("AdsCall", 0), 6);
}

TEST(AdsManager, TheFailedResultIsTheOneErrorLine) {
    AdsTestRig rig;
    struct Case {
        AdsManager::ShowResult result;
        const char* text;
        LogLevel level;
    };
    for (const Case& c :
         {Case{AdsManager::ShowResult::Failed, "The ad failed to be shown.", LogLevel::Error},
          Case{AdsManager::ShowResult::Skipped, "The ad was skipped before reaching the end.",
               LogLevel::Info},
          Case{AdsManager::ShowResult::Finished, "The ad was successfully shown.", LogLevel::Info}}) {
        rig.rt.log().clear();
        AdsManager::instance->HandleShowResult(c.result);
        ASSERT_EQ(rig.rt.log().lines().size(), 1u) << c.text;
        EXPECT_EQ(rig.rt.log().lines()[0].text, c.text);
        EXPECT_EQ(rig.rt.log().lines()[0].level, c.level) << c.text;
    }
}

}  // namespace
}  // namespace ll
