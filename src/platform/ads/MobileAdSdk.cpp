/*
 * Creates the ads and turns their load and show requests into state changes, overlay views and
 * events. Timers, overlay callbacks and script commands all raise events through deliver, which
 * updates the ad first and then has the event thread call the handlers. ads_ only observes the
 * ads, in creation order, while onScreen_ owns a shown interstitial or video until its Closed
 * event. A video can load its next ad while still on screen, so state_ follows the load and
 * showing_ follows the screen.
 */
#include "platform/ads/MobileAdSdk.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Runtime.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {

MobileAdSdk& MobileAdSdk::of(Runtime& rt) {
    return AdServices::in(rt).mobile();
}

const char* MobileAdSdk::kindName(MobileAd::Kind k) {
    switch (k) {
        case MobileAd::Kind::Interstitial:
            return "interstitial";
        case MobileAd::Kind::RewardedVideo:
            return "rewarded";
        default:
            return "banner";
    }
}

void MobileAdSdk::initialize(const std::string& applicationId) {
    applicationId_ = applicationId;
    // Repeated calls are counted, and the latest id replaces the one before.
    ++initializations_;
    hub_.log("MobileAdSdk: initialised for " + applicationId);
}

void MobileAdSdk::track(const std::shared_ptr<MobileAd>& ad) {
    // Drops the entries of dead ads on each creation, so the list doesn't grow with them. The rest
    // keep their order, which raise relies on to find the newest.
    std::erase_if(ads_, [](auto& w) { return w.expired(); });
    ads_.push_back(ad);
}

std::shared_ptr<MobileAd> MobileAdSdk::createInterstitial(const std::string& adUnitId) {
    auto ad = std::make_shared<MobileAd>(weak_from_this(), MobileAd::Kind::Interstitial, adUnitId,
                                         MobileAd::Size{}, MobileAd::Position::Top);
    track(ad);
    return ad;
}

std::shared_ptr<MobileAd> MobileAdSdk::rewardBasedVideo() {
    // Made on first use and then owned by the service, so every caller gets the same object and
    // their handlers add up on it. The ad unit comes later, with the two-argument loadAd.
    if (!rewarded_) {
        rewarded_ = std::make_shared<MobileAd>(weak_from_this(), MobileAd::Kind::RewardedVideo, "",
                                               MobileAd::Size{}, MobileAd::Position::Top);
        track(rewarded_);
    }
    return rewarded_;
}

std::shared_ptr<MobileAd> MobileAdSdk::createBanner(const std::string& adUnitId, MobileAd::Size size,
                                                    MobileAd::Position position) {
    auto ad = std::make_shared<MobileAd>(weak_from_this(), MobileAd::Kind::Banner, adUnitId, size, position);
    // A banner gets its overlay number once, here, and keeps it; the other kinds get a new one
    // from the view each time they open.
    ad->overlayId_ = nextBannerId_++;
    track(ad);
    // The new banner counts as live although nothing has been loaded for it yet.
    hub_.noteBanners(liveBanners());
    return ad;
}

int MobileAdSdk::liveBanners() const {
    int n = 0;
    for (auto& w : ads_)
        if (auto a = w.lock(); a && a->kind() == MobileAd::Kind::Banner && a->state() != AdState::Released)
            ++n;
    return n;
}

std::vector<std::shared_ptr<MobileAd>> MobileAdSdk::ads(MobileAd::Kind kind) const {
    std::vector<std::shared_ptr<MobileAd>> out;
    for (auto& w : ads_)
        if (auto a = w.lock(); a && a->kind() == kind) out.push_back(a);
    return out;
}

void MobileAdSdk::loadRequested(MobileAd& ad) {
    // This overwrites Shown when the load starts while the ad is on screen; showing_ still tells
    // that it is up.
    ad.state_ = AdState::Requested;
    hub_.log(std::string("MobileAdSdk: ") + kindName(ad.kind()) + " requested for " + ad.adUnitId() +
             " with " + ad.lastRequest_->describe());
    if (!hub_.automatic()) return;
    // The outcome is settled at the request; the timer only delivers it after the delay.
    const bool filled = hub_.fill();
    std::weak_ptr<MobileAd> weak = ad.shared_from_this();
    // Ties the timer to this load. If a second load starts before the first is answered, loads_
    // goes from 1 to 2, the first timer finds 2 instead of its 1 and returns, and only the second
    // timer delivers.
    const int load = ad.loads_;
    hub_.after(hub_.simulation().loadDelay, [this, weak, filled, load] {
        auto a = weak.lock();
        if (!a || a->state_ != AdState::Requested || a->loads_ != load) return;
        if (filled)
            deliver(*a, Event::Loaded);
        else
            deliver(*a, Event::Failed, "No fill");
    });
}

void MobileAdSdk::showRequested(MobileAd& ad) {
    ad.state_ = AdState::Shown;
    ad.showing_ = true;
    auto self = ad.shared_from_this();
    onScreen_.push_back(self);
    hub_.noteShown("MobileAdSdk", kindName(ad.kind()));
    const auto& sim = hub_.simulation();
    const bool rewarded = ad.kind() == MobileAd::Kind::RewardedVideo;
    std::weak_ptr<MobileAd> weak = self;
    // The callbacks hold the ad weakly and test showing_ rather than the state: a video that has
    // asked for its next ad is Requested or Loaded while still on screen, and its close or click
    // must still count.
    auto showing = [weak]() -> std::shared_ptr<MobileAd> {
        auto a = weak.lock();
        return a && a->showing_ ? a : nullptr;
    };
    AdOverlay::Ad view;
    view.network = "MobileAdSdk";
    view.kind = kindName(ad.kind());
    view.rewarded = rewarded;
    view.length = rewarded ? sim.videoLength : sim.interstitialLength;
    view.closeAfter = rewarded ? 0 : sim.interstitialLength;  // closing a video early forfeits the reward
    if (rewarded)
        view.reachedEnd = [this, showing] {
            if (auto a = showing())
                deliver(*a, Event::Rewarded, {},
                        {hub_.simulation().rewardType, hub_.simulation().rewardAmount});
        };
    view.closed = [this, showing] {
        if (auto a = showing()) deliver(*a, Event::Closed);
    };
    view.clicked = [this, showing] {
        if (auto a = showing()) deliver(*a, Event::LeftApplication);
    };
    ad.overlayId_ = hub_.view().open(std::move(view), hub_.now());
    // Without automatic mode, opening and started come only from a script. The ad is looked up
    // again for the second event, since handlers of the first have run in between.
    if (hub_.automatic())
        hub_.after(0, [this, showing, rewarded] {
            if (auto a = showing()) deliver(*a, Event::Opening);
            if (auto a = showing(); a && rewarded) deliver(*a, Event::Started);
        });
}

void MobileAdSdk::destroyed(MobileAd& ad) {
    if (ad.kind() == MobileAd::Kind::Banner) hub_.view().setBanner(ad.overlayId_, false);
    // Must come before the count: liveBanners skips released ads, so the destroyed banner would
    // otherwise still be included.
    ad.state_ = AdState::Released;
    hub_.noteBanners(liveBanners());
    hub_.log(std::string("MobileAdSdk: ") + kindName(ad.kind()) + " destroyed");
}

void MobileAdSdk::deliver(MobileAd& ad, Event e, const std::string& message, MobileAd::Reward reward) {
    if (ad.state_ == AdState::Released) return;
    // Closing erases the ad from onScreen_, which may be the last reference apart from the
    // caller's; this one holds the ad until its handlers have returned.
    auto keep = ad.shared_from_this();
    const bool banner = ad.kind() == MobileAd::Kind::Banner;
    switch (e) {
        case Event::Loaded:
            ad.state_ = AdState::Loaded;
            if (banner) hub_.view().setBanner(ad.overlayId_, true);  // the service displays banners itself
            break;
        case Event::Failed:
            ad.state_ = AdState::Failed;
            break;
        case Event::Closed:
            // A banner's Closed leaves it loaded and on display; only the handlers hear of it.
            if (!banner) {
                ad.showing_ = false;
                // The state is left alone when a new load has begun during the show. For example
                // Shown, Requested, Loaded and then closed stays Loaded, so the next video can be
                // shown at once.
                if (ad.state_ == AdState::Shown) ad.state_ = AdState::Closed;
                hub_.view().close(ad.overlayId_);
                ad.overlayId_ = 0;
                std::erase_if(onScreen_, [&](auto& p) { return p.get() == &ad; });
            }
            break;
        default:
            break;
    }
    // Copies taken here, on the main thread; the event thread only calls them.
    std::function<void()> raise;
    // A handler that adds another handler changes the ad's own list, not the copy being walked, so
    // the new one is first called at the next event.
    switch (e) {
        case Event::Loaded:
            raise = [h = ad.onAdLoaded.handlers()] {
                for (auto& f : h) f();
            };
            break;
        case Event::Failed:
            raise = [h = ad.onAdFailedToLoad.handlers(), message] {
                for (auto& f : h) f(message);
            };
            break;
        case Event::Opening:
            raise = [h = ad.onAdOpening.handlers()] {
                for (auto& f : h) f();
            };
            break;
        case Event::Started:
            raise = [h = ad.onAdStarted.handlers()] {
                for (auto& f : h) f();
            };
            break;
        case Event::Rewarded:
            raise = [h = ad.onAdRewarded.handlers(), reward] {
                for (auto& f : h) f(reward);
            };
            break;
        case Event::Closed:
            raise = [h = ad.onAdClosed.handlers()] {
                for (auto& f : h) f();
            };
            break;
        case Event::LeftApplication:
            raise = [h = ad.onAdLeavingApplication.handlers()] {
                for (auto& f : h) f();
            };
            break;
    }
    thread_.run(std::move(raise));
    // This thread stands still until the handlers have returned, so a handler must not itself wait
    // for this thread.
    thread_.waitIdle();
}

// Finds the newest ad that can take the event and delivers it. The result is the reason when there
// is no such ad, and empty after a delivery.
std::string MobileAdSdk::raise(const std::string& kind, const std::string& event,
                               const std::vector<std::string>& data) {
    const MobileAd::Kind k = kind == "interstitial" ? MobileAd::Kind::Interstitial
                             : kind == "rewarded"   ? MobileAd::Kind::RewardedVideo
                                                    : MobileAd::Kind::Banner;
    auto list = ads(k);
    // An ad that was created but never loaded doesn't count as requested.
    const bool anyRequested = std::any_of(list.begin(), list.end(), [](auto& a) { return a->loads() > 0; });
    if (!anyRequested) return "no MobileAdSdk " + kind + " was ever requested";
    auto newest = [&](auto&& pick) -> std::shared_ptr<MobileAd> {
        // Ads are listed oldest first, so the search runs from the back: of two loading
        // interstitials, the one created later gets the event.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (pick(**it)) return *it;
        return nullptr;
    };
    if (event == "loaded" || event == "failed") {
        // A video still on screen qualifies too, once its next load has begun.
        auto a = newest([](const MobileAd& x) { return x.state_ == AdState::Requested; });
        if (!a) return "no MobileAdSdk " + kind + " is loading";
        if (event == "loaded")
            deliver(*a, Event::Loaded);
        else
            deliver(*a, Event::Failed, data.empty() ? "" : data[0]);
        return "";
    }
    // A banner on screen raises opened/closed/left when the player taps it; the others while shown.
    auto a = k == MobileAd::Kind::Banner
                 ? newest([](const MobileAd& x) { return x.state_ == AdState::Loaded; })
                 : newest([](const MobileAd& x) { return x.showing_; });
    if (!a) return "no MobileAdSdk " + kind + (k == MobileAd::Kind::Banner ? " is on screen" : " is showing");
    if (event == "opened")
        deliver(*a, Event::Opening);
    else if (event == "started")
        deliver(*a, Event::Started);
    else if (event == "closed")
        deliver(*a, Event::Closed);
    else if (event == "left")
        deliver(*a, Event::LeftApplication);
    else if (event == "rewarded") {
        MobileAd::Reward r;
        // The data is the amount, then the type: "5" and "coins" give 5 coins, and no data gives
        // an amount of 0. Text that isn't a number also reads as 0.
        r.amount = data.empty() ? 0 : std::strtod(data[0].c_str(), nullptr);
        r.type = data.size() > 1 ? data[1] : "";
        deliver(*a, Event::Rewarded, {}, r);
    }
    return "";
}

}  // namespace ll
