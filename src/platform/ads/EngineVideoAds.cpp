/*
 * Simulates a video service with two placements, each going from ready to showing to used up. Both
 * forms of show() lead to start(), which opens an overlay ad; closing or skipping that ad, or a
 * script event through raise(), leads to end(), which reports the result and asks for a refill.
 * Under the automatic policy refill() sets a timer that makes the placement ready again, while
 * otherwise raise() has to do it. initialize() must come first, since until then no placement
 * counts as ready.
 */
#include "platform/ads/EngineVideoAds.hpp"

#include <algorithm>

#include "engine/core/Runtime.hpp"
#include "engine/services/Settings.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {

EngineVideoAds& EngineVideoAds::of(Runtime& rt) {
    return AdServices::in(rt).engineVideo();
}

void EngineVideoAds::initialize(const std::string& gameId, bool testMode) {
    // A repeated call updates the ids and the mode but starts no second round of refills, which
    // would take extra draws from the sequence the networks share.
    const bool first = !initialized_;
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    // The placements are the service's own configuration, not the game's.
    Settings& s = hub_.runtime().settings();
    default_.id = s.text("/ads/engineVideo/defaultPlacementId", "video");
    rewarded_.id = s.text("/ads/engineVideo/rewardedPlacementId");
    hub_.log("EngineVideoAds: initialised for game " + gameId + (testMode ? " in test mode" : ""));
    if (first) {
        refill(default_);
        refill(rewarded_);
    }
}

EngineVideoAds::Placement* EngineVideoAds::find(const std::string& placementId) {
    if (placementId == default_.id) return &default_;
    // An empty rewarded id means there is no such placement to find. If both ids are equal, the
    // default placement wins.
    if (!rewarded_.id.empty() && placementId == rewarded_.id) return &rewarded_;
    return nullptr;
}
const EngineVideoAds::Placement* EngineVideoAds::find(const std::string& placementId) const {
    return const_cast<EngineVideoAds*>(this)->find(placementId);
}

bool EngineVideoAds::isReady() const {
    return initialized_ && default_.ready && !default_.showing;
}

bool EngineVideoAds::isReady(const std::string& placementId) const {
    const Placement* p = find(placementId);
    return initialized_ && p && p->ready && !p->showing;
}

void EngineVideoAds::show() {
    if (!isReady()) {
        hub_.log("EngineVideoAds: default placement not ready, nothing shown");
        return;
    }
    // This form reports no result, so end() must find no callback.
    default_.callback = nullptr;
    start(default_);
}

void EngineVideoAds::show(const std::string& placementId, ShowOptions options) {
    Placement* p = find(placementId);
    if (!initialized_ || !p || !p->ready || p->showing) {
        hub_.log("EngineVideoAds: placement " + placementId + " not ready, nothing shown");
        // The refusal is reported before show() returns, so the caller must be prepared for its
        // callback to run inside the call. A video already showing keeps its own callback.
        if (options.resultCallback) options.resultCallback(ShowResult::Failed);
        return;
    }
    p->callback = std::move(options.resultCallback);
    start(*p);
}

void EngineVideoAds::start(Placement& p) {
    p.ready = false;  // a shown video is used up; the service fetches the next one
    p.showing = true;
    // The new number makes any refill timer set before this show out of date.
    const int gen = ++p.generation;
    const bool rewarded = &p == &rewarded_;
    hub_.noteShown("EngineVideoAds", rewarded ? "rewarded" : "default");
    const auto& sim = hub_.simulation();
    AdOverlay::Ad view;
    view.network = "EngineVideoAds";
    view.kind = rewarded ? "rewarded" : "default";
    view.rewarded = true;  // both placements play a video with progress
    view.length = rewarded ? sim.videoLength : sim.interstitialLength;
    view.closeAfter = view.length;
    // Keeps the skip from coming later than the end: with skipAfter 5 and a length of 3, skipping
    // is possible at 3.
    view.skipAfter = std::min(sim.skipAfter, view.length);
    Placement* pp = &p;
    // Ties the overlay's callbacks to this one show. If a script ended show 1 and show 2 is
    // running, a late close of show 1 compares 1 with 2 and does nothing.
    auto current = [pp, gen] { return pp->showing && pp->generation == gen; };
    view.closed = [this, pp, current] {
        if (current()) end(*pp, ShowResult::Finished);
    };
    view.skipped = [this, pp, current] {
        if (current()) end(*pp, ShowResult::Skipped);
    };
    p.overlayId = hub_.view().open(std::move(view), hub_.now());
}

void EngineVideoAds::end(Placement& p, ShowResult r) {
    // Cleared before the overlay is closed, so a callback from that close would find the show
    // already over.
    p.showing = false;
    hub_.view().close(p.overlayId);
    p.overlayId = 0;
    // The callback is moved out and the placement left idle before the call, so the handler may
    // itself call show() without its new callback being overwritten here.
    auto cb = std::move(p.callback);
    p.callback = nullptr;
    if (cb) cb(r);
    refill(p);
}

void EngineVideoAds::refill(Placement& p) {
    if (!hub_.automatic() || p.id.empty()) return;
    // Drawn at the request and not when the timer fires, so the sequence follows the order of
    // requests.
    const bool filled = hub_.fill();
    Placement* pp = &p;
    const int gen = p.generation;
    std::weak_ptr<EngineVideoAds> weak = weak_from_this();
    hub_.after(hub_.simulation().loadDelay, [weak, pp, gen, filled] {
        auto self = weak.lock();
        // The weak pointer is tested first because the placement lives inside the object it
        // guards. A placement shown in the meantime has a new generation and is left alone.
        if (!self || pp->generation != gen || pp->showing) return;
        if (filled)
            pp->ready = true;
        else
            self->refill(*pp);  // no fill this time: the service tries again
    });
}

std::string EngineVideoAds::raise(const std::string& kind, const std::string& event) {
    if (!initialized_) return "EngineVideoAds was never initialised, so no " + kind + " video was requested";
    Placement& p = kind == "default" ? default_ : rewarded_;
    if (event == "ready" || event == "unready") {
        if (p.showing) return "the EngineVideoAds " + kind + " placement is showing a video";
        p.ready = event == "ready";
        return "";
    }
    if (!p.showing) return "no EngineVideoAds " + kind + " video is showing";
    // An event other than "finished" or "skipped" ends the video as failed; checkEvent() lets only
    // "failed" get this far.
    end(p, event == "finished"  ? ShowResult::Finished
           : event == "skipped" ? ShowResult::Skipped
                                : ShowResult::Failed);
    return "";
}

}  // namespace ll
