/*
 * Takes each ad from request to load, show and close, and calls its handlers directly on the
 * thread that raises the event. Timers, overlay callbacks and script commands all end in deliver,
 * which changes the state first and then calls the one handler set for the event. ads_ observes
 * the ads in creation order, while onScreen_ owns a shown ad until it is closed, destroyed or
 * disposed. An ad can't load while shown, so its state alone tells whether it is on screen.
 */
#include "platform/ads/SocialAdSdk.hpp"

#include <algorithm>

#include "engine/core/Runtime.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {

SocialAdSdk& SocialAdSdk::of(Runtime& rt) {
    return AdServices::in(rt).social();
}

void SocialAdSdk::initialize() {
    // May be called again; only the first call writes to the log.
    if (!initialized_) hub_.log("SocialAdSdk: initialised");
    initialized_ = true;
}

std::shared_ptr<SocialAd> SocialAdSdk::createInterstitial(const std::string& placementId) {
    // Clears out ads that no longer exist before adding one, so the list doesn't grow with dead
    // entries.
    std::erase_if(ads_, [](auto& w) { return w.expired(); });
    auto ad = std::make_shared<SocialAd>(weak_from_this(), SocialAd::Kind::Interstitial, placementId);
    ads_.push_back(ad);
    return ad;
}

std::shared_ptr<SocialAd> SocialAdSdk::createRewardedVideo(const std::string& placementId) {
    std::erase_if(ads_, [](auto& w) { return w.expired(); });
    auto ad = std::make_shared<SocialAd>(weak_from_this(), SocialAd::Kind::RewardedVideo, placementId);
    ads_.push_back(ad);
    return ad;
}

// Returns owning pointers, so the ads stay alive while the caller works through the list, even if
// a handler drops the client's own reference.
std::vector<std::shared_ptr<SocialAd>> SocialAdSdk::ads(SocialAd::Kind kind) const {
    std::vector<std::shared_ptr<SocialAd>> out;
    for (auto& w : ads_)
        if (auto a = w.lock(); a && a->kind() == kind) out.push_back(a);
    return out;
}

void SocialAdSdk::loadRequested(SocialAd& ad) {
    // An ad that was already loaded goes back to Requested, so it can't be shown until the new
    // result arrives.
    ad.state_ = AdState::Requested;
    // Never cleared, so raise can tell an ad that was once requested from one that never was,
    // whatever its state is now.
    ad.requested_ = true;
    hub_.log(std::string("SocialAdSdk: ") + kindName(ad.kind()) + " requested for " + ad.placementId());
    if (!hub_.automatic()) return;
    // The outcome is settled now; the timer only brings it.
    const bool filled = hub_.fill();
    std::weak_ptr<SocialAd> weak = ad.shared_from_this();
    hub_.after(hub_.simulation().loadDelay, [this, weak, filled] {
        auto a = weak.lock();
        // Only an open request is answered. If a script has already raised loaded, or an earlier
        // timer has answered, the state is no longer Requested and this timer does nothing.
        if (!a || a->state_ != AdState::Requested) return;
        if (filled)
            deliver(*a, Event::Loaded);
        else
            deliver(*a, Event::Failed, "No fill");
    });
}

bool SocialAdSdk::showRequested(SocialAd& ad) {
    ad.state_ = AdState::Shown;
    auto self = ad.shared_from_this();
    onScreen_.push_back(self);
    hub_.noteShown("SocialAdSdk", kindName(ad.kind()));
    const auto& sim = hub_.simulation();
    const bool rewarded = ad.kind() == SocialAd::Kind::RewardedVideo;
    // The overlay and the timer hold the ad weakly; onScreen_ is what keeps it alive while shown.
    std::weak_ptr<SocialAd> weak = self;
    AdOverlay::Ad view;
    view.network = "SocialAdSdk";
    view.kind = kindName(ad.kind());
    view.rewarded = rewarded;
    view.length = rewarded ? sim.videoLength : sim.interstitialLength;
    view.closeAfter = rewarded ? 0 : sim.interstitialLength;  // a video may be closed at any time
    // Reaching the end of a video raises Validated; NotValidated comes only from a script.
    if (rewarded)
        view.reachedEnd = [this, weak] {
            if (auto a = weak.lock(); a && a->state_ == AdState::Shown) deliver(*a, Event::Validated);
        };
    // Delivering Closed moves the state on from Shown, so a second close or a late click from the
    // overlay finds another state and is dropped.
    view.closed = [this, weak] {
        if (auto a = weak.lock(); a && a->state_ == AdState::Shown) deliver(*a, Event::Closed);
    };
    view.clicked = [this, weak] {
        if (auto a = weak.lock(); a && a->state_ == AdState::Shown) deliver(*a, Event::Clicked);
    };
    ad.overlayId_ = hub_.view().open(std::move(view), hub_.now());
    // The impression goes through the timer and is dropped if the ad has left the screen by then.
    if (hub_.automatic())
        hub_.after(0, [this, weak] {
            if (auto a = weak.lock(); a && a->state_ == AdState::Shown) deliver(*a, Event::Impression);
        });
    return true;
}

// Takes the ad off the screen without delivering Closed. An overlay id of 0 means that no view is
// open, as for an ad that was never shown.
void SocialAdSdk::disposed(SocialAd& ad) {
    if (ad.overlayId_) hub_.view().close(ad.overlayId_);
    ad.overlayId_ = 0;
    std::erase_if(onScreen_, [&](auto& p) { return p.get() == &ad; });
}

void SocialAdSdk::deliver(SocialAd& ad, Event e, const std::string& text) {
    if (ad.state_ == AdState::Released) return;
    auto keep = ad.shared_from_this();  // a handler may drop the client's reference
    switch (e) {
        case Event::Loaded:
            ad.state_ = AdState::Loaded;
            break;
        case Event::Failed:
            ad.state_ = AdState::Failed;
            break;
        case Event::Closed:
        case Event::ActivityDestroyed:
            // A script can destroy the activity of an ad that has already closed. Its state then
            // stays Closed, and its overlay id is already 0, so no view is closed a second time.
            if (ad.state_ == AdState::Shown) ad.state_ = AdState::Closed;
            if (ad.overlayId_) hub_.view().close(ad.overlayId_);
            ad.overlayId_ = 0;
            std::erase_if(onScreen_, [&](auto& p) { return p.get() == &ad; });
            break;
        default:
            break;
    }
    // Delivered through the registered scene object: none, or gone, means nobody hears it.
    if (!ad.registered_) {
        // The state and the screen were updated above, so an ad without a live object still loads
        // and closes; only its handler goes uncalled.
        hub_.log(std::string("SocialAdSdk: ") + kindName(ad.kind()) +
                 " event with no live registered object");
        return;
    }
    // Every handler is optional and is tested first, because calling an empty std::function
    // throws.
    switch (e) {
        case Event::Loaded:
            if (ad.loaded_) ad.loaded_();
            break;
        case Event::Failed:
            if (ad.failed_) ad.failed_(text);
            break;
        case Event::Impression:
            if (ad.impression_) ad.impression_();
            break;
        case Event::Clicked:
            if (ad.clicked_) ad.clicked_();
            break;
        case Event::Closed:
            if (ad.closed_) ad.closed_();
            break;
        case Event::ActivityDestroyed:
            if (ad.activityDestroyed_) ad.activityDestroyed_();
            break;
        case Event::Validated:
            if (ad.validated_) ad.validated_();
            break;
        case Event::NotValidated:
            if (ad.notValidated_) ad.notValidated_();
            break;
    }
}

// Returns the reason when no ad can take the event, and an empty string after a delivery. The text
// is used only by failed, as its message.
std::string SocialAdSdk::raise(const std::string& kind, const std::string& event, const std::string& text) {
    const SocialAd::Kind k =
        kind == "interstitial" ? SocialAd::Kind::Interstitial : SocialAd::Kind::RewardedVideo;
    auto list = ads(k);
    const bool anyRequested = std::any_of(list.begin(), list.end(), [](auto& a) { return a->requested_; });
    if (!anyRequested) return "no SocialAdSdk " + kind + " was ever requested";
    // The newest ad of the kind that is in a state to raise the event.
    auto newest = [&](std::initializer_list<AdState> states) -> std::shared_ptr<SocialAd> {
        // The list is oldest first, so the walk from the back meets the newest ad first.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (std::find(states.begin(), states.end(), (*it)->state_) != states.end()) return *it;
        return nullptr;
    };
    if (event == "loaded" || event == "failed") {
        auto a = newest({AdState::Requested});
        if (!a) return "no SocialAdSdk " + kind + " is loading";
        deliver(*a, event == "loaded" ? Event::Loaded : Event::Failed, text);
        return "";
    }
    if (event == "destroyed") {
        auto a = newest({AdState::Shown});
        // A closed ad is taken only when none is shown: with an older ad on screen and a newer one
        // closed, the older one gets the event.
        if (!a) a = newest({AdState::Closed});
        if (!a) return "no SocialAdSdk " + kind + " has an activity to destroy";
        deliver(*a, Event::ActivityDestroyed);
        return "";
    }
    auto a = newest({AdState::Shown});
    if (!a) return "no SocialAdSdk " + kind + " is showing";
    Event e = event == "impression"  ? Event::Impression
              : event == "clicked"   ? Event::Clicked
              : event == "closed"    ? Event::Closed
              : event == "validated" ? Event::Validated
                                     : Event::NotValidated;
    deliver(*a, e);
    return "";
}

}  // namespace ll
