/*
 * Simulates a network that keeps one slot per named location, in separate maps for interstitials
 * and rewarded videos. A request goes to fetch(), which under the automatic policy draws an
 * outcome and sets a timer to mark the slot cached; scripts mark it through raise(). show() uses
 * up the cached ad and opens it on the overlay, and dismiss() frees the slot when the viewer
 * closes it or a script says so. Overlay callbacks hold plain pointers to slots, which works
 * because map entries do not move and none is erased here.
 */
#include "platform/ads/LocationInterstitials.hpp"

#include <algorithm>

#include "engine/core/Runtime.hpp"
#include "engine/services/Settings.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {

LocationInterstitials& LocationInterstitials::of(Runtime& rt) {
    return AdServices::in(rt).location();
}

const std::vector<std::string>& LocationInterstitials::locations() {
    // Names are compared exactly, case and spaces included: "Main Menu" is a location, "main menu"
    // is not.
    static const std::vector<std::string> names = {
        "Default", "Startup",      "Home Screen", "Main Menu", "Level Start", "Level Complete",
        "Pause",   "Achievements", "Game Over",   "Settings",  "Quit"};
    return names;
}

bool LocationInterstitials::isLocation(const std::string& name) {
    const auto& l = locations();
    return std::find(l.begin(), l.end(), name) != l.end();
}

void LocationInterstitials::cacheInterstitial(const std::string& location) {
    if (!isLocation(location)) return;
    // Counted even when fetch() then has nothing to do. raise() relies on this count to refuse a
    // cached interstitial that was not requested.
    ++interstitials_[location].requests;
    hub_.log("LocationInterstitials: cache interstitial at " + location);
    fetch(interstitials_, location, false);
}

bool LocationInterstitials::hasInterstitial(const std::string& location) const {
    // Looks up without the index operator, so asking about an unused location adds no slot.
    auto it = interstitials_.find(location);
    return it != interstitials_.end() && it->second.cached;
}

void LocationInterstitials::showInterstitial(const std::string& location) {
    show(interstitials_, location, false);
}

void LocationInterstitials::cacheRewardedVideo(const std::string& location) {
    if (!isLocation(location)) return;
    ++rewarded_[location].requests;
    fetch(rewarded_, location, true);
}

bool LocationInterstitials::hasRewardedVideo(const std::string& location) {
    if (!isLocation(location)) return false;
    Slot& s = rewarded_[location];
    // The fetch only sets a timer, so the call that starts it still returns false. With a
    // loadDelay of 1.5, a later call returns true once that time has passed and the draw has
    // filled.
    if (!s.cached) fetch(rewarded_, location, true);  // asked about: the network fetches one itself
    return s.cached;
}

void LocationInterstitials::showRewardedVideo(const std::string& location) {
    show(rewarded_, location, true);
}

int LocationInterstitials::cacheRequests(const std::string& location) const {
    auto it = interstitials_.find(location);
    return it == interstitials_.end() ? 0 : it->second.requests;
}

void LocationInterstitials::fetch(Slots& slots, const std::string& location, bool rewarded) {
    Slot& s = slots[location];
    // One fetch at a time per slot: a game that asks hasRewardedVideo() every frame takes one draw
    // per fetch, not one per frame.
    if (!hub_.automatic() || s.fetching || s.cached) return;
    s.fetching = true;
    const bool filled = hub_.fill();
    std::weak_ptr<LocationInterstitials> weak = weak_from_this();
    Slots* sl = &slots;
    hub_.after(hub_.simulation().loadDelay, [weak, sl, location, filled, rewarded] {
        auto self = weak.lock();
        // The map pointer leads into this object, so it may be used only after the lock has
        // succeeded.
        if (!self) return;
        Slot& slot = (*sl)[location];
        // Cleared on a miss too, or the location could never be fetched again. Nothing retries by
        // itself here; the next request or question starts a new fetch.
        slot.fetching = false;
        // A slot whose ad is on screen is not refilled, which keeps cached and showing from being
        // true together.
        if (filled && !slot.showing) slot.cached = true;
        self->hub_.log(std::string("LocationInterstitials: ") +
                       (rewarded ? "rewarded video" : "interstitial") +
                       (slot.cached ? " cached at " : " not filled at ") + location);
    });
}

void LocationInterstitials::show(Slots& slots, const std::string& location, bool rewarded) {
    Slot& s = slots[location];
    if (!s.cached || s.showing) {
        hub_.log(std::string("LocationInterstitials: nothing cached at ") + location + ", nothing shown");
        return;
    }
    // One cached ad covers one show. No new fetch starts here or in dismiss(), so the game has to
    // ask again.
    s.cached = false;
    s.showing = true;
    const int gen = ++s.generation;
    hub_.noteShown("LocationInterstitials", (rewarded ? "rewarded at " : "interstitial at ") + location);
    const auto& sim = hub_.simulation();
    AdOverlay::Ad view;
    view.network = "LocationInterstitials";
    view.kind = (rewarded ? "rewarded video at " : "interstitial at ") + location;
    view.rewarded = rewarded;
    // With the default settings a rewarded video runs 8 seconds and an interstitial 5, and neither
    // can be closed earlier from the overlay.
    view.length = rewarded ? sim.videoLength : sim.interstitialLength;
    view.closeAfter = view.length;
    Slot* sp = &s;
    view.closed = [this, sp, gen] {
        // The generation check ignores a late close from an earlier show at the same location.
        if (sp->showing && sp->generation == gen) dismiss(*sp);
    };
    s.overlayId = hub_.view().open(std::move(view), hub_.now());
}

void LocationInterstitials::dismiss(Slot& s) {
    // Marked as gone before the overlay closes, so a callback from that close does not dismiss the
    // slot twice.
    s.showing = false;
    hub_.view().close(s.overlayId);
    s.overlayId = 0;
}

std::string LocationInterstitials::raise(const std::string& kind, const std::string& event,
                                         const std::string& location) {
    // Checked before the index operator below, which would otherwise add a slot under an unknown
    // name.
    if (!isLocation(location)) return "\"" + location + "\" is not a location of LocationInterstitials";
    const bool rewarded = kind == "rewarded";
    Slot& s = (rewarded ? rewarded_ : interstitials_)[location];
    if (event == "cached") {
        // Rewarded videos are cached by the network on its own; interstitials only when asked.
        if (!rewarded && s.requests == 0)
            return "no LocationInterstitials interstitial was requested at " + location;
        if (s.showing) return "the LocationInterstitials " + kind + " at " + location + " is showing";
        s.cached = true;
        // The script's event settles the outcome, so the slot no longer counts as being fetched
        // and can be fetched again after its ad is used up.
        s.fetching = false;
        return "";
    }
    if (event == "uncached") {
        if (!s.cached) return "no LocationInterstitials " + kind + " is cached at " + location;
        s.cached = false;
        return "";
    }
    // What remains is the closed event, which takes the same path as a viewer closing the ad.
    if (!s.showing) return "no LocationInterstitials " + kind + " is showing at " + location;
    dismiss(s);
    return "";
}

}  // namespace ll
