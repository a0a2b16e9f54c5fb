/*
 * Loads and shows ads through the mobile SDK and pays the pending reward when a rewarded video
 * reports success. Creation initialises the service and builds the main-thread queue; start then
 * requests an interstitial and a rewarded video if the device is online. Each request attaches its
 * handlers before loading, and each handler is wrapped in a MainHop, so an event travels from the
 * service's thread through the queue to a method of the live component. Most handlers only log;
 * the rewarded one pays through DataScript and loads the next video.
 */
#include "game/ads/MobileAdsClient.hpp"

#include <charconv>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/Settings.hpp"
#include "game/ads/DataScript.hpp"
#include "game/core/SurvivingInstance.hpp"
#include "platform/ads/MobileAdSdk.hpp"

namespace ll {

std::shared_ptr<MobileAd> MobileAdsClient::bannerView;
Handle<MobileAdsClient> MobileAdsClient::instance;

// Runs on the service's thread: touches nothing of the game, only queues the call for the main
// thread, where the handle is read.
struct MobileAdsClient::MainHop {
    // Held through a shared pointer so that copying a hop on the service's thread only touches an
    // atomic count and never the handle itself.
    std::shared_ptr<const Handle<MobileAdsClient>> self;
    // Shared ownership keeps the queue alive for handlers that the SDK still holds after the
    // component is gone.
    std::shared_ptr<MainThreadQueue> queue;
    template <class F>
    void operator()(F fn) const {
        // The job carries its own references, since the hop it came from may be gone when it runs.
        // If the component has been destroyed by then, the handle yields null and the event is
        // dropped.
        queue->post([self = self, fn = std::move(fn)] {
            if (MobileAdsClient* c = self->get()) fn(*c);
        });
    }
};

// Needs toMain_, which onCreate builds; the request methods therefore test it before calling this.
MobileAdsClient::MainHop MobileAdsClient::hop() {
    return {std::make_shared<const Handle<MobileAdsClient>>(this), toMain_};
}

std::string MobileAdsClient::setting(const char* key) const {
    return runtime().settings().text(std::string("/ads/mobile/") + key);
}

void MobileAdsClient::onCreate() {
    // Every copy initialises the service, before anything else.
    MobileAdSdk::of(runtime()).initialize(setting("applicationId"));
    // A copy that loses the claim returns here with toMain_ still null, which is what later makes
    // its request methods do nothing.
    if (!SurvivingInstance<MobileAdsClient>::claim(*this, instance)) return;
    Runtime* rt = &runtime();
    // Handed over as one runtime job per batch, run after the input snapshot and before the
    // frame hooks. The queue learns its own address once it exists, before any thread posts.
    auto self = std::make_shared<std::weak_ptr<MainThreadQueue>>();
    // The callback needs the queue's address before the queue exists, so it captures a holder that
    // is filled in just below. The holder is weak because the queue owns this callback: a strong
    // pointer would make the queue own itself and never be freed. A job that runs after the queue
    // is gone finds nothing to lock and does nothing.
    toMain_ = std::make_shared<MainThreadQueue>([rt, self] {
        rt->post([weak = *self] {
            if (auto q = weak.lock()) q->drain();
        });
    });
    *self = toMain_;
}

// Only the surviving instance requests ads. After an offline start the interstitial can still be
// fetched by a later ShowInterstitial, but rewarded videos stay unavailable until RequestCalls has
// run.
void MobileAdsClient::onStart() {
    if (instance.get() != this || !runtime().device().online()) return;
    RequestInterstitial();
    RequestCalls();
}

// Interstitial, rewarded video and banner all load with a request built here, so a change to the
// targeting reaches all three.
AdRequest MobileAdsClient::createAdRequest() {
    return AdRequest::Builder()
        .addTestDevice(AdRequest::kTestDeviceSimulator)
        .addTestDevice(setting("testDeviceId"))
        .addKeyword("game")
        .setGender(AdRequest::Gender::Male)
        .setBirthday(1985, 1, 1)
        .tagForChildDirectedTreatment(false)
        .addExtra("color_bg", "9B30FF")
        .build();
}

// Nothing requested yet (offline at start) answers not loaded.
bool MobileAdsClient::IsAdLoaded() {
    return interstitial && interstitial->isLoaded();
}

// A null object, before RequestCalls has run, counts as not loaded.
bool MobileAdsClient::checkRewardedVideo() {
    return rewardBasedVideo && rewardBasedVideo->isLoaded();
}

// With nothing loaded, this call only starts a load and shows nothing: the loaded handler just
// logs, so the ad waits for another call. Closing an ad does not load the next one either; that
// happens when a later call finds nothing ready.
void MobileAdsClient::ShowInterstitial() {
    if (IsAdLoaded())
        interstitial->show();
    else
        RequestInterstitial();
}

// As with the interstitial, a call that finds no loaded video only asks for one, and the player
// sees nothing until a later call.
void MobileAdsClient::ShowRewardBasedVideo() {
    if (checkRewardedVideo())
        rewardBasedVideo->show();
    else
        RequestRewardBasedVideo();
}

void MobileAdsClient::RequestInterstitial() {
    if (!toMain_) return;  // a copy on its way out
    // Each request makes a fresh object and replaces the previous one, so its handlers have to be
    // attached anew every time.
    interstitial = MobileAdSdk::of(runtime()).createInterstitial(setting("interstitialId"));
    MainHop h = hop();
    interstitial->onAdLoaded.add([h] { h([](MobileAdsClient& c) { c.HandleInterstitialLoaded(); }); });
    // The message is copied into the queued job, because the reference may no longer be valid when
    // the main thread gets to it.
    interstitial->onAdFailedToLoad.add(
        [h](const std::string& m) { h([m](MobileAdsClient& c) { c.HandleInterstitialFailedToLoad(m); }); });
    interstitial->onAdOpening.add([h] { h([](MobileAdsClient& c) { c.HandleInterstitialOpened(); }); });
    interstitial->onAdClosed.add([h] { h([](MobileAdsClient& c) { c.HandleInterstitialClosed(); }); });
    interstitial->onAdLeavingApplication.add(
        [h] { h([](MobileAdsClient& c) { c.HandleInterstitialLeftApplication(); }); });
    // Loading comes last, so that even an immediate answer finds its handlers in place.
    interstitial->loadAd(createAdRequest());
}

void MobileAdsClient::RequestRewardBasedVideo() {
    // Without RequestCalls (offline at start) there is no object to load.
    if (rewardBasedVideo) rewardBasedVideo->loadAd(createAdRequest(), setting("rewardedId"));
}

// Sets up the rewarded video once: unlike the interstitial, the same object serves later loads, so
// RequestRewardBasedVideo calls loadAd again without attaching handlers.
void MobileAdsClient::RequestCalls() {
    if (!toMain_) return;
    rewardBasedVideo = MobileAdSdk::of(runtime()).rewardBasedVideo();
    MainHop h = hop();
    auto& v = *rewardBasedVideo;
    v.onAdLoaded.add([h] { h([](MobileAdsClient& c) { c.HandleRewardBasedVideoLoaded(); }); });
    v.onAdFailedToLoad.add([h](const std::string& m) {
        h([m](MobileAdsClient& c) { c.HandleRewardBasedVideoFailedToLoad(m); });
    });
    v.onAdOpening.add([h] { h([](MobileAdsClient& c) { c.HandleRewardBasedVideoOpened(); }); });
    v.onAdStarted.add([h] { h([](MobileAdsClient& c) { c.HandleRewardBasedVideoStarted(); }); });
    // The reward is captured by value for the same reason as the error text: the job runs after
    // this callback has returned.
    v.onAdRewarded.add([h](const MobileAd::Reward& r) {
        h([r](MobileAdsClient& c) { c.HandleRewardBasedVideoRewarded(r); });
    });
    v.onAdClosed.add([h] { h([](MobileAdsClient& c) { c.HandleRewardBasedVideoClosed(); }); });
    v.onAdLeavingApplication.add(
        [h] { h([](MobileAdsClient& c) { c.HandleRewardBasedVideoLeftApplication(); }); });
    RequestRewardBasedVideo();
}

// The banner is static, so it belongs to the class and not to one component. The old banner is
// destroyed before its pointer is replaced, as afterwards nothing here could reach it to take it
// off the screen.
void MobileAdsClient::RequestBanner() {
    if (!toMain_) return;
    if (bannerView) bannerView->destroy();
    bannerView = MobileAdSdk::of(runtime()).createBanner(setting("bannerId"), MobileAd::kStandardBanner,
                                                         MobileAd::Position::TopRight);
    MainHop h = hop();
    auto& b = *bannerView;
    b.onAdLoaded.add([h] { h([](MobileAdsClient& c) { c.HandleAdLoaded(); }); });
    b.onAdFailedToLoad.add(
        [h](const std::string& m) { h([m](MobileAdsClient& c) { c.HandleAdFailedToLoad(m); }); });
    b.onAdOpening.add([h] { h([](MobileAdsClient& c) { c.HandleAdOpened(); }); });
    b.onAdClosed.add([h] { h([](MobileAdsClient& c) { c.HandleAdClosed(); }); });
    b.onAdLeavingApplication.add([h] { h([](MobileAdsClient& c) { c.HandleAdLeftApplication(); }); });
    b.loadAd(createAdRequest());
}

// The field keeps the destroyed banner; the next request destroys it again, to no effect.
void MobileAdsClient::HideBanner() {
    if (bannerView) bannerView->destroy();
}

// The banner handlers below only log; neither a failed load nor a close starts another request.
void MobileAdsClient::HandleAdLoaded() {
    runtime().log().info("HandleAdLoaded event received.");
}
void MobileAdsClient::HandleAdFailedToLoad(const std::string& message) {
    runtime().log().info("HandleFailedToReceiveAd event received with message: " + message);
}
void MobileAdsClient::HandleAdOpened() {
    runtime().log().info("HandleAdOpened event received");
}
void MobileAdsClient::HandleAdClosed() {
    runtime().log().info("HandleAdClosed event received");
}
void MobileAdsClient::HandleAdLeftApplication() {
    runtime().log().info("HandleAdLeftApplication event received");
}

void MobileAdsClient::HandleInterstitialLoaded() {
    runtime().log().info("HandleInterstitialLoaded event received.");
}
// A failure is not retried here. The next ShowInterstitial finds no loaded ad and requests one.
void MobileAdsClient::HandleInterstitialFailedToLoad(const std::string& message) {
    runtime().log().info("HandleInterstitialFailedToLoad event received with message: " + message);
}
void MobileAdsClient::HandleInterstitialOpened() {
    runtime().log().info("HandleInterstitialOpened event received");
}
void MobileAdsClient::HandleInterstitialClosed() {
    runtime().log().info("HandleInterstitialClosed event received");
}
void MobileAdsClient::HandleInterstitialLeftApplication() {
    runtime().log().info("HandleInterstitialLeftApplication event received");
}

void MobileAdsClient::HandleRewardBasedVideoLoaded() {
    runtime().log().info("HandleRewardBasedVideoLoaded event received.");
}
// No retry here either: the next ShowRewardBasedVideo call asks for another video.
void MobileAdsClient::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    runtime().log().info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}
void MobileAdsClient::HandleRewardBasedVideoOpened() {
    runtime().log().info("HandleRewardBasedVideoOpened event received");
}
void MobileAdsClient::HandleRewardBasedVideoStarted() {
    runtime().log().info("HandleRewardBasedVideoStarted event received");
}
// Closing pays nothing and loads nothing; both happen in the rewarded handler, so a video closed
// without a reward leaves the next load to ShowRewardBasedVideo.
void MobileAdsClient::HandleRewardBasedVideoClosed() {
    runtime().log().info("HandleRewardBasedVideoClosed event received");
}
void MobileAdsClient::HandleRewardBasedVideoRewarded(const MobileAd::Reward& reward) {
    // Plain decimal, every digit kept: "%g" would turn 1234567 into 1.23457e+06.
    char amount[512];
    // Without a precision, to_chars writes the shortest digits that read back as the same number:
    // 10.0 becomes "10" and 2.5 becomes "2.5". The largest double has 309 digits before the point,
    // so 512 characters leave room.
    auto [end, ec] = std::to_chars(amount, amount + sizeof amount, reward.amount, std::chars_format::fixed);
    const std::string amountText = ec == std::errc{} ? std::string(amount, end) : std::string("0");
    runtime().log().info("HandleRewardBasedVideoRewarded event received for " + amountText + " " +
                         reward.type);
    // What the network says was earned is only logged; the pending reward is what pays.
    DataScript::WatchAdSuccess();
    // Loads the next video at once, so that it may be ready by the next offer.
    RequestRewardBasedVideo();
}
void MobileAdsClient::HandleRewardBasedVideoLeftApplication() {
    runtime().log().info("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace ll

LL_REFLECT(MobileAdsClient) {
    r.field("bannerView", &MobileAdsClient::bannerView);
    r.field("interstitial", &MobileAdsClient::interstitial);
    r.field("rewardBasedVideo", &MobileAdsClient::rewardBasedVideo);
    r.field("instance", &MobileAdsClient::instance);
    r.op("IsAdLoaded", &MobileAdsClient::IsAdLoaded);
    r.op("checkRewardedVideo", &MobileAdsClient::checkRewardedVideo);
    r.op("ShowInterstitial", &MobileAdsClient::ShowInterstitial);
    r.op("ShowRewardBasedVideo", &MobileAdsClient::ShowRewardBasedVideo);
    r.op("RequestInterstitial", &MobileAdsClient::RequestInterstitial);
    r.op("RequestRewardBasedVideo", &MobileAdsClient::RequestRewardBasedVideo);
    r.op("RequestCalls", &MobileAdsClient::RequestCalls);
    r.op("RequestBanner", &MobileAdsClient::RequestBanner);
    r.op("HideBanner", &MobileAdsClient::HideBanner);
    r.op("createAdRequest", &MobileAdsClient::createAdRequest);
    r.op("HandleAdLoaded", &MobileAdsClient::HandleAdLoaded);
    r.op("HandleAdFailedToLoad", &MobileAdsClient::HandleAdFailedToLoad);
    r.op("HandleAdOpened", &MobileAdsClient::HandleAdOpened);
    r.op("HandleAdClosed", &MobileAdsClient::HandleAdClosed);
    r.op("HandleAdLeftApplication", &MobileAdsClient::HandleAdLeftApplication);
    r.op("HandleInterstitialLoaded", &MobileAdsClient::HandleInterstitialLoaded);
    r.op("HandleInterstitialFailedToLoad", &MobileAdsClient::HandleInterstitialFailedToLoad);
    r.op("HandleInterstitialOpened", &MobileAdsClient::HandleInterstitialOpened);
    r.op("HandleInterstitialClosed", &MobileAdsClient::HandleInterstitialClosed);
    r.op("HandleInterstitialLeftApplication", &MobileAdsClient::HandleInterstitialLeftApplication);
    r.op("HandleRewardBasedVideoLoaded", &MobileAdsClient::HandleRewardBasedVideoLoaded);
    r.op("HandleRewardBasedVideoFailedToLoad", &MobileAdsClient::HandleRewardBasedVideoFailedToLoad);
    r.op("HandleRewardBasedVideoOpened", &MobileAdsClient::HandleRewardBasedVideoOpened);
    r.op("HandleRewardBasedVideoStarted", &MobileAdsClient::HandleRewardBasedVideoStarted);
    r.op("HandleRewardBasedVideoClosed", &MobileAdsClient::HandleRewardBasedVideoClosed);
    r.op("HandleRewardBasedVideoLeftApplication", &MobileAdsClient::HandleRewardBasedVideoLeftApplication);
}
