/*
 * Checks when a rewarded video adds to the saved cash. The static DataScript::adType names the
 * pending reward, and WatchAdSuccess pays it if its receiver is running; here that is the garage,
 * at 500 a time. A payment does not clear adType, so each test sets it before asking for a reward.
 * The longer tests go through AdsManager and raised network events to see which endings of a video
 * pay.
 */
#include <gtest/gtest.h>

#include "engine/services/Device.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/AdsTestRig.hpp"
#include "game/ads/DataScript.hpp"
#include "game/ads/MobileAdsClient.hpp"
#include "game/ads/SocialAdsClient.hpp"
#include "game/menus/BusSelectionScript.hpp"

namespace ll {
namespace {

// The garage's receiver, bare: its cash-for-video reward adds 500 to the saved cash.
struct GarageRig : AdsTestRig {
    GarageRig() {
        load("MainMenu");
        rt.createObject("Garage").addComponent<BusSelectionScript>();
        // The frame lets the new receiver start before a test pays a reward.
        frames(1);
    }
};

TEST(DataScript, EachSuccessPaysOnceAndThePendingRewardStays) {
    GarageRig rig;
    DataScript::adType = DataScript::RewardAdType::VideoCash;
    DataScript::WatchAdSuccess();
    DataScript::WatchAdSuccess();
    // Two successes at 500 each give 1000, with no need to set adType again in between.
    EXPECT_FLOAT_EQ(rig.cash(), 1000.0f);
    EXPECT_EQ(DataScript::adType, DataScript::RewardAdType::VideoCash);
}

TEST(DataScript, ARewardWhoseReceiverIsNotRunningIsHarmless) {
    GarageRig rig;  // the garage runs, the gameplay controller does not
    for (auto t : {DataScript::RewardAdType::cash500, DataScript::RewardAdType::ResetPlayer}) {
        DataScript::adType = t;
        DataScript::WatchAdSuccess();
    }
    // The cash stays at 0 although the garage is running: its reward is VideoCash, not cash500.
    EXPECT_FLOAT_EQ(rig.cash(), 0.0f);
    rig.rt.destroy(BusSelectionScript::instance->object());
    // After this frame the garage is gone, so even its own reward type has no receiver.
    rig.frames(1);
    DataScript::adType = DataScript::RewardAdType::VideoCash;
    DataScript::WatchAdSuccess();
    EXPECT_FLOAT_EQ(rig.cash(), 0.0f);
}

TEST(DataScript, WhoPaysWhichRewardedVideo) {
    GarageRig rig;
    DataScript::adType = DataScript::RewardAdType::VideoCash;
    AdsManager& m = *AdsManager::instance;
    // Social: closed half-way pays; a destroyed activity without a close does not.
    ASSERT_EQ(rig.raise({"SocialAdSdk", "rewarded", "loaded"}), "");
    m.ShowRewardedVideo();
    ASSERT_EQ(rig.raise({"SocialAdSdk", "rewarded", "closed"}), "");
    EXPECT_FLOAT_EQ(rig.cash(), 500.0f);
    // The closed video is used up, so a new one is requested before the next loaded event.
    SocialAdsClient::instance->LoadRewardedVideo();
    ASSERT_EQ(rig.raise({"SocialAdSdk", "rewarded", "loaded"}), "");
    m.ShowRewardedVideo();
    ASSERT_EQ(rig.raise({"SocialAdSdk", "rewarded", "destroyed"}), "");
    // Still 500 from the first video. The destroyed ending lowers the loaded flag without paying.
    EXPECT_FLOAT_EQ(rig.cash(), 500.0f);
    EXPECT_FALSE(SocialAdsClient::instance->isrewardedLoaded);

    // Mobile: the reward event pays once per event and asks for the next video at once.
    ASSERT_EQ(rig.raise({"MobileAdSdk", "rewarded", "loaded"}), "");
    m.ShowRewardedVideo();
    // The loads are counted before the reward event, so the extra one below belongs to the reward
    // and not to the close that follows.
    const int loadsBefore = MobileAdsClient::instance->rewardBasedVideo->loads();
    ASSERT_EQ(rig.raise({"MobileAdSdk", "rewarded", "rewarded", "10", "coins"}), "");
    EXPECT_FLOAT_EQ(rig.cash(), 1000.0f);
    EXPECT_EQ(MobileAdsClient::instance->rewardBasedVideo->loads(), loadsBefore + 1);
    ASSERT_EQ(rig.raise({"MobileAdSdk", "rewarded", "closed"}), "");
    // The close after the reward adds nothing; paying on both would give 1500 here.
    EXPECT_FLOAT_EQ(rig.cash(), 1000.0f);

    // Engine service: only a finished video pays.
    for (const char* end : {"skipped", "failed", "finished"}) {
        // The cash is read once, after the loop: going from 1000 to 1500 means that just one of
        // the three endings paid.
        ASSERT_EQ(rig.raise({"EngineVideoAds", "rewarded", "ready"}), "");
        m.ShowRewardedVideo();
        ASSERT_EQ(rig.raise({"EngineVideoAds", "rewarded", end}), "");
    }
    EXPECT_FLOAT_EQ(rig.cash(), 1500.0f);

    // Location network: shown, closed, nothing paid.
    ASSERT_EQ(rig.raise({"LocationInterstitials", "rewarded", "cached", "\"Achievements"}), "");
    m.ShowRewardedVideo();
    EXPECT_EQ(rig.ads().lastShown, "LocationInterstitials rewarded at Achievements");
    ASSERT_EQ(rig.raise({"LocationInterstitials", "rewarded", "closed", "\"Achievements"}), "");
    EXPECT_FLOAT_EQ(rig.cash(), 1500.0f);
    EXPECT_EQ(DataScript::adType, DataScript::RewardAdType::VideoCash);
}

TEST(DataScript, OfflineARewardedRequestPaysNothing) {
    GarageRig rig;
    // The video is made ready while still online, so the lost connection is what keeps it from
    // being shown.
    ASSERT_EQ(rig.raise({"EngineVideoAds", "rewarded", "ready"}), "");
    rig.rt.device().fixReachability(Reachability::NotReachable);
    DataScript::adType = DataScript::RewardAdType::VideoCash;
    AdsManager::instance->ShowRewardedVideo();
    EXPECT_EQ(rig.ads().shows, 0);
    EXPECT_FLOAT_EQ(rig.cash(), 0.0f);
}

}  // namespace
}  // namespace ll
