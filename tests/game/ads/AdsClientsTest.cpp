/*
 * Drives the social and mobile ad clients through AdsTestRig, whose simulated networks are moved
 * by events that a test raises by hand. A test brings a client into an awkward state, calls its
 * show or request method, then looks at the client's flags, the ad object and the count of shows.
 * The clients are reached through static instances that the rig's start-up scene fills, so the rig
 * has to be built first. The last test turns to the event words themselves and checks their form
 * before it builds a rig.
 */
#include <gtest/gtest.h>

#include "engine/services/Log.hpp"
#include "engine/services/Settings.hpp"
#include "game/ads/AdsTestRig.hpp"
#include "game/ads/MobileAdsClient.hpp"
#include "game/ads/SocialAdsClient.hpp"
#include "platform/ads/MobileAdSdk.hpp"
#include "platform/ads/SocialAdSdk.hpp"

namespace ll {
namespace {

TEST(SocialAdsClient, AShowThatReachesAReleasedAdShowsNothing) {
    AdsTestRig rig;
    SocialAdsClient& c = *SocialAdsClient::instance;
    ASSERT_EQ(rig.raise({"SocialAdSdk", "interstitial", "loaded"}), "");
    c.ShowInterstitial();
    // This count is the baseline: it must still be 1 after the second show call.
    ASSERT_EQ(rig.ads().shows, 1);
    // A scene load makes a new current ad, which loads; then the shown one closes, and the
    // close handler releases the current (new) ad while its flag still says loaded.
    rig.load("MainMenu");
    ASSERT_EQ(rig.raise({"SocialAdSdk", "interstitial", "loaded"}), "");
    ASSERT_EQ(rig.raise({"SocialAdSdk", "interstitial", "closed"}), "");
    // Flag and ad disagree here on purpose. Both are asserted first, so that the show call below
    // really meets a released ad while the flag is up.
    ASSERT_TRUE(c.isLoaded);
    ASSERT_EQ(c.interstitialAd->state(), AdState::Released);
    c.ShowInterstitial();
    EXPECT_EQ(rig.ads().shows, 1);
    EXPECT_FALSE(c.isLoaded);
    EXPECT_FALSE(rig.ads().overlay->activeSelf());
    // The released ad takes no more calls.
    c.interstitialAd->load();
    EXPECT_EQ(c.interstitialAd->state(), AdState::Released);
}

TEST(SocialAdsClient, ANewAdBecomesCurrentWhileTheFlagStaysUp) {
    AdsTestRig rig;
    SocialAdsClient& c = *SocialAdsClient::instance;
    ASSERT_EQ(rig.raise({"SocialAdSdk", "interstitial", "loaded"}), "");
    // A copy of the current ad is kept to show that the scene load replaced it, although isLoaded
    // was raised for this one.
    auto loaded = c.interstitialAd;
    rig.load("MainMenu");
    EXPECT_NE(c.interstitialAd, loaded);
    EXPECT_TRUE(c.isLoaded);
    // The show goes to the new, still loading ad: nothing on screen, the flag clears.
    c.ShowInterstitial();
    EXPECT_FALSE(c.isLoaded);
    EXPECT_EQ(rig.ads().shows, 0);
}

TEST(MobileAdsClient, EveryLoadCarriesTheFixedTargeting) {
    AdsTestRig rig;
    MobileAdsClient& c = *MobileAdsClient::instance;
    // This request is the reference value: the checks below compare it whole with each ad's last
    // request, so a load that changes a single field fails.
    AdRequest r = c.createAdRequest();
    EXPECT_EQ(r.testDevices,
              (std::vector<std::string>{"SIMULATOR", rig.rt.settings().text("/ads/mobile/testDeviceId")}));
    EXPECT_EQ(r.keywords, std::vector<std::string>{"game"});
    EXPECT_EQ(r.gender, AdRequest::Gender::Male);
    // The birthday and childDirected can both be absent, so each is asserted to be set before it
    // is dereferenced. A childDirected of false is an explicit answer, not a missing one.
    ASSERT_TRUE(r.birthday);
    EXPECT_EQ(*r.birthday, (AdRequest::Date{1985, 1, 1}));
    ASSERT_TRUE(r.childDirected);
    EXPECT_FALSE(*r.childDirected);
    EXPECT_EQ(r.extras, (std::vector<std::pair<std::string, std::string>>{{"color_bg", "9B30FF"}}));

    // Requested at start, online: the interstitial and the rewarded video, with the ids of the settings.
    ASSERT_TRUE(c.interstitial && c.rewardBasedVideo);
    EXPECT_EQ(c.interstitial->lastRequest(), r);
    EXPECT_EQ(c.interstitial->adUnitId(), rig.rt.settings().text("/ads/mobile/interstitialId"));
    EXPECT_EQ(c.rewardBasedVideo->lastRequest(), r);
    EXPECT_EQ(c.rewardBasedVideo->adUnitId(), rig.rt.settings().text("/ads/mobile/rewardedId"));
    EXPECT_EQ(MobileAdSdk::of(rig.rt).applicationId(), rig.rt.settings().text("/ads/mobile/applicationId"));

    // The banner is requested by hand. Its view is a static member, not part of this client, and
    // the test hides the banner again before the rig goes away.
    c.RequestBanner();
    ASSERT_TRUE(MobileAdsClient::bannerView);
    EXPECT_EQ(MobileAdsClient::bannerView->size(), (MobileAd::Size{320, 50}));
    EXPECT_EQ(MobileAdsClient::bannerView->position(), MobileAd::Position::TopRight);
    EXPECT_EQ(MobileAdsClient::bannerView->lastRequest(), r);
    c.HideBanner();
}

TEST(MobileAdsClient, OfflineAtStartThereIsNothingToLoadOrShow) {
    // The rig sets the reachability before it loads the scene, so the clients already start
    // offline.
    AdsTestRig rig(false);
    MobileAdsClient& c = *MobileAdsClient::instance;
    EXPECT_FALSE(c.interstitial);
    EXPECT_FALSE(c.rewardBasedVideo);
    EXPECT_FALSE(c.IsAdLoaded());
    EXPECT_FALSE(c.checkRewardedVideo());
    c.ShowRewardBasedVideo();  // no object: nothing
    EXPECT_FALSE(c.rewardBasedVideo);
    // With no rewarded ad to receive the event, raise() gives back an error text; an empty string
    // would mean the event was taken.
    EXPECT_NE(rig.raise({"MobileAdSdk", "rewarded", "loaded"}), "");
    // Unlike the rewarded call above, showing an interstitial that does not exist creates one,
    // even offline, and the loaded event then has an ad to reach.
    c.ShowInterstitial();  // requests one
    EXPECT_TRUE(c.interstitial);
    EXPECT_EQ(rig.raise({"MobileAdSdk", "interstitial", "loaded"}), "");
    EXPECT_TRUE(c.IsAdLoaded());
}

TEST(MobileAdsClient, HandlersRunOnTheMainThreadBeforeTheNextFrameHooks) {
    AdsTestRig rig;
    // This calls raiseEvent directly because rig.raise() also runs a frame, which would empty the
    // queue before the next check could see it.
    ASSERT_EQ(rig.ads().raiseEvent({"MobileAdSdk", "interstitial", "failed", "\"Network Error"}), "");
    // Raised on the service's thread and queued: nothing logged until the next frame.
    EXPECT_FALSE(rig.rt.log().contains("HandleInterstitialFailedToLoad"));
    rig.frames(1);
    EXPECT_TRUE(
        rig.rt.log().contains("HandleInterstitialFailedToLoad event received with message: Network Error"));
}

TEST(AdScriptEvents, TheFormIsCheckedAndAnAdNeverRequestedIsAnError) {
    struct Case {
        std::vector<std::string> words;
        bool formOk;
    };
    // The arguments count as well as the names: a reward of "10" passes where "ten" fails, and the
    // place Achievements passes where Nowhere fails. Each row has at least three words, since the
    // failure message reads words[2].
    for (const Case& c : std::vector<Case>{
             {{"SocialAdSdk", "interstitial", "loaded"}, true},
             {{"SocialAdSdk", "interstitial", "validated"}, false},
             {{"SocialAdSdk", "rewarded", "failed"}, false},
             {{"MobileAdSdk", "banner", "started"}, false},
             {{"MobileAdSdk", "rewarded", "rewarded", "ten", "coins"}, false},
             {{"MobileAdSdk", "rewarded", "rewarded", "10", "coins"}, true},
             {{"EngineVideoAds", "rewarded", "finished"}, true},
             {{"EngineVideoAds", "video", "ready"}, false},
             {{"LocationInterstitials", "interstitial", "cached", "\"Nowhere"}, false},
             {{"LocationInterstitials", "rewarded", "cached", "\"Achievements"}, true},
             {{"OtherSdk", "interstitial", "loaded"}, false},
         }) {
        // An empty string means the form is right. The check is static and needs no runtime, so it
        // runs before the rig exists.
        EXPECT_EQ(AdServices::checkEvent(c.words).empty(), c.formOk) << c.words[0] << " " << c.words[2];
    }
    AdsTestRig rig(false);  // offline: nothing was requested
    // The first and last of these four events passed the form check above, so their errors come
    // from the state of the ads, not from the wording.
    EXPECT_NE(rig.ads().raiseEvent({"SocialAdSdk", "interstitial", "loaded"}), "");
    EXPECT_NE(rig.ads().raiseEvent({"MobileAdSdk", "banner", "loaded"}), "");
    EXPECT_NE(rig.ads().raiseEvent({"LocationInterstitials", "interstitial", "cached", "\"Pause"}), "");
    EXPECT_NE(rig.ads().raiseEvent({"EngineVideoAds", "rewarded", "finished"}), "");
}

}  // namespace
}  // namespace ll
