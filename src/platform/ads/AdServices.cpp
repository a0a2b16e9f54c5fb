/*
 * Hosts four simulated ad networks on one surviving object and gives them what they share: a
 * seeded fill draw, timers on unscaled time, the overlay and the record of shows. Under the
 * automatic policy a network takes an outcome from fill() and delays it with after(); onFrame()
 * then runs what has fallen due before it updates the overlay. Script events take another path:
 * raiseEvent() checks the words and hands them to the network they name. Settings are read in
 * onCreate(), which also seeds the draw, so fill() follows the configured seed only from then on.
 */
#include "platform/ads/AdServices.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/Settings.hpp"
#include "platform/ads/EngineVideoAds.hpp"
#include "platform/ads/LocationInterstitials.hpp"
#include "platform/ads/MobileAdSdk.hpp"
#include "platform/ads/SocialAdSdk.hpp"

namespace ll {

// The choice is kept by the runtime and not by the component, so it can be set before any
// AdServices exists.
AdServices::Choice& AdServices::choice(Runtime& rt) {
    return rt.service<Choice>();
}

bool AdServices::automatic() const {
    return choice(runtime()).policy == Policy::Automatic;
}

AdServices::AdServices() {
    makeNetworks();
}

// A copy starts with networks of its own; the services are never meant to be copied with a scene.
AdServices::AdServices(const AdServices& o) : ComponentOf<AdServices>(o) {
    // Sharing the other object's networks would leave them bound to that object. Timers, settings
    // and counts are not copied either and start at their defaults.
    makeNetworks();
}

// Each network is bound to this object for its lifetime. Shared ownership is needed because
// EngineVideoAds and LocationInterstitials hand weak pointers to themselves to their timers;
// without it those pointers would be empty and the timers would do nothing.
void AdServices::makeNetworks() {
    social_ = std::make_shared<SocialAdSdk>(*this);
    mobile_ = std::make_shared<MobileAdSdk>(*this);
    engine_ = std::make_shared<EngineVideoAds>(*this);
    location_ = std::make_shared<LocationInterstitials>(*this);
}

AdServices::~AdServices() = default;

// Searches before it creates, so later calls find the same networks, timers and counts.
AdServices& AdServices::in(Runtime& rt) {
    if (auto* s = rt.findFirst<AdServices>()) return *s;
    Object& o = rt.createObject("AdServices");
    rt.survive(o);
    auto& s = o.addComponent<AdServices>();
    if (!s.created()) rt.createComponentsOf(o);  // asked for while a scene is being laid out
    return s;
}

// Each current value is passed as the fallback, so an absent setting leaves the default in place,
// such as a loadDelay of 1.5.
void AdServices::readSettings() {
    const Settings& s = runtime().settings();
    sim_.seed = static_cast<uint32_t>(s.number("/ads/simulation/seed", sim_.seed));
    sim_.fillRate = s.number("/ads/simulation/fillRate", sim_.fillRate);
    sim_.loadDelay = s.number("/ads/simulation/loadDelay", sim_.loadDelay);
    sim_.videoLength = s.number("/ads/simulation/videoLength", sim_.videoLength);
    sim_.interstitialLength = s.number("/ads/simulation/interstitialLength", sim_.interstitialLength);
    sim_.skipAfter = s.number("/ads/simulation/skipAfter", sim_.skipAfter);
    sim_.rewardAmount = s.number("/ads/simulation/rewardAmount", sim_.rewardAmount);
    sim_.rewardType = s.text("/ads/simulation/rewardType", sim_.rewardType);
    // Must follow the reading of the seed. Equal seeds give equal outcomes only if fill() is also
    // called in the same order.
    rng_.seed(sim_.seed);
}

void AdServices::onCreate() {
    readSettings();
    rebuildView();
}

void AdServices::onEnable() {
    // After a scene load the overlay is made again, so it stays above the new scene.
    runtime().onSceneLoaded(*this, [this](const std::string&) { rebuildView(); });
}

void AdServices::onDisable() {
    // The scene callback captures this object, so it must not stay registered once the component
    // is disabled.
    runtime().removeSceneLoaded(*this);
    overlay_.release();
}

void AdServices::rebuildView() {
    overlay_.rebuild(runtime(), *this);
    // The handles are copied again after each rebuild, as the old ones refer to the previous
    // overlay.
    overlay = overlay_.overlay;
    banner = overlay_.banner;
    adHeadline = overlay_.headline();
    adTagline = overlay_.tagline();
}

bool AdServices::fill() {
    // The top 24 bits of the draw: the same sequence on every standard library.
    const double u = static_cast<double>(rng_() >> 8) / 16777216.0;
    // The draw lies in [0, 1), so a rate of 1 fills every time and a rate of 0 never does. A raw
    // draw of 0x80000000 becomes 8388608 / 16777216 = 0.5, which fills at a rate of 0.6 but not at
    // 0.5.
    return u < sim_.fillRate;
}

void AdServices::after(double seconds, std::function<void()> fn) {
    // A negative delay counts as zero. The sequence number keeps timers with the same due time in
    // the order they were requested.
    timers_.push_back({now() + std::max(0.0, seconds), timerSeq_++, std::move(fn)});
}

double AdServices::now() const {
    return runtime().time().unscaledTime;
}

void AdServices::noteShown(const std::string& network, const std::string& kind) {
    ++shows;
    lastShown = network + " " + kind;
    log(network + ": showing " + kind);
}

void AdServices::log(const std::string& line) {
    runtime().log().debug(line);
}

void AdServices::onFrame() {
    const double t = now();
    // The tolerance absorbs rounding: a timer due at 0.1 + 0.2, stored slightly above 0.3, still
    // runs in a frame at 0.3.
    auto isDue = [&](const Timer& x) { return x.due <= t + 1e-9; };
    // Most frames nothing is due: one look at each timer, no list made.
    if (std::any_of(timers_.begin(), timers_.end(), isDue)) {
        // Due timers leave the list before any of them runs, because a callback may call after(),
        // which appends to that list. A timer added this way waits for the next frame, even with
        // no delay.
        std::vector<Timer> due;
        std::erase_if(timers_, [&](Timer& x) {
            if (!isDue(x)) return false;
            due.push_back(std::move(x));
            return true;
        });
        // The list is in order of request, not of due time. A 5 s timer set at 0 and a 1.5 s timer
        // set at 1 are due at 5 and 2.5, so if one long frame covers both, the second runs first.
        std::sort(due.begin(), due.end(),
                  [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
        for (auto& x : due) x.fn();
    }
    const Choice& c = choice(runtime());
    // Comes after the timers, so the overlay already reflects what they opened or closed in this
    // frame.
    overlay_.update(t, c.policy == Policy::Automatic, !c.viewerInWindow);
}

void AdServices::CloseAd() {
    overlay_.closeTop(now());
}
void AdServices::SkipAd() {
    overlay_.skipTop(now());
}
void AdServices::ClickAd() {
    overlay_.clickTop();
}

namespace {
// The leading quote alone marks a text, so an empty quoted text, which is just that character,
// still counts as one.
bool isText(const std::string& w) {
    return !w.empty() && w[0] == '"';
}
std::string textOf(const std::string& w) {
    return isText(w) ? w.substr(1) : w;
}
bool oneOf(const std::string& s, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return s == x; });
}

// The network, kind, event and the form of its data.
std::string checkEventForm(const std::vector<std::string>& w) {
    // Returns an empty string for a well-formed event and otherwise the reason. Surplus words are
    // left to checkEvent().
    if (w.size() < 3) return "expected \"ad NETWORK KIND EVENT [data]\"";
    const std::string &net = w[0], &kind = w[1], &ev = w[2];
    auto quoted = [&](const char* what) -> std::string {
        return w.size() > 3 && isText(w[3]) ? "" : ev + " takes " + what + " in quotes";
    };
    if (net == "SocialAdSdk") {
        if (!oneOf(kind, {"interstitial", "rewarded"})) return "SocialAdSdk ads are interstitial or rewarded";
        if (ev == "failed") return quoted("the error text");
        if (oneOf(ev, {"loaded", "impression", "clicked", "closed", "destroyed"})) return "";
        if (kind == "rewarded" && oneOf(ev, {"validated", "notvalidated"})) return "";
        return "SocialAdSdk " + kind + " has no event " + ev;
    }
    if (net == "MobileAdSdk") {
        if (!oneOf(kind, {"interstitial", "rewarded", "banner"}))
            return "MobileAdSdk ads are interstitial, rewarded or banner";
        if (ev == "failed") return quoted("the error text");
        if (oneOf(ev, {"loaded", "opened", "closed", "left"})) return "";
        if (kind == "rewarded" && ev == "started") return "";
        if (kind == "rewarded" && ev == "rewarded") {
            char* end = nullptr;
            if (w.size() < 5) return "rewarded takes AMOUNT TYPE";
            const char* a = w[3].c_str();
            const double amount = std::strtod(a, &end);
            // strtod() also takes leading spaces, a plus sign and words such as "inf", so the
            // first character is checked separately. The end test turns away "5x" and a lone "-",
            // and the finite test "-inf" and "1e999".
            const bool plain = !w[3].empty() &&
                               (std::isdigit(static_cast<unsigned char>(a[0])) || a[0] == '-' || a[0] == '.');
            return plain && end && *end == '\0' && std::isfinite(amount)
                       ? ""
                       : "the reward amount is not a finite number";
        }
        return "MobileAdSdk " + kind + " has no event " + ev;
    }
    if (net == "EngineVideoAds") {
        if (!oneOf(kind, {"default", "rewarded"})) return "EngineVideoAds placements are default or rewarded";
        if (oneOf(ev, {"ready", "unready", "finished", "skipped", "failed"})) return "";
        return "EngineVideoAds has no event " + ev;
    }
    if (net == "LocationInterstitials") {
        if (!oneOf(kind, {"interstitial", "rewarded"}))
            return "LocationInterstitials ads are interstitial or rewarded";
        if (!oneOf(ev, {"cached", "uncached", "closed"})) return "LocationInterstitials has no event " + ev;
        if (std::string why = quoted("the location"); !why.empty()) return why;
        // Named, not a temporary: gcc 12 warns falsely (-Wrestrict) on "text" + a temporary string.
        const std::string location = textOf(w[3]);
        return LocationInterstitials::isLocation(location)
                   ? ""
                   : "\"" + location + "\" is not a location of LocationInterstitials";
    }
    return "unknown ad network " + net +
           " (SocialAdSdk, MobileAdSdk, EngineVideoAds or LocationInterstitials)";
}
}  // namespace

std::string AdServices::checkEvent(const std::vector<std::string>& w) {
    std::string why = checkEventForm(w);
    if (!why.empty()) return why;
    // Each event takes its data and nothing more: a stray word is a mistake, not data.
    const std::string& ev = w[2];
    // The count includes network, kind and event. "SocialAdSdk interstitial loaded extra" has 4
    // words where 3 are due, so the message reads "loaded takes 0 word(s) of data, found 1".
    size_t words = 3;
    if (ev == "failed" && w[0] != "EngineVideoAds") words = 4;
    if (w[0] == "LocationInterstitials") words = 4;
    if (w[0] == "MobileAdSdk" && ev == "rewarded") words = 5;
    if (w.size() != words)
        return ev + " takes " + std::to_string(words - 3) + " word(s) of data, found " +
               std::to_string(w.size() - 3);
    return "";
}

std::string AdServices::raiseEvent(const std::vector<std::string>& w) {
    // This check is what makes the indexing below valid: a location event that passes has exactly
    // one data word, so data[0] exists.
    if (std::string why = checkEvent(w); !why.empty()) return why;
    const std::string &net = w[0], &kind = w[1], &ev = w[2];
    std::vector<std::string> data;
    for (size_t i = 3; i < w.size(); ++i) data.push_back(textOf(w[i]));
    if (net == "SocialAdSdk") return social_->raise(kind, ev, data.empty() ? "" : data[0]);
    if (net == "MobileAdSdk") return mobile_->raise(kind, ev, data);
    if (net == "EngineVideoAds") return engine_->raise(kind, ev);
    return location_->raise(kind, ev, data[0]);
}

}  // namespace ll

// The strings are the registered names, so renaming a member in C++ alone does not change them.
LL_REFLECT(AdServices) {
    r.op("CloseAd", &AdServices::CloseAd);
    r.op("SkipAd", &AdServices::SkipAd);
    r.op("ClickAd", &AdServices::ClickAd);
    r.field("overlay", &AdServices::overlay);
    r.field("banner", &AdServices::banner);
    r.field("adHeadline", &AdServices::adHeadline);
    r.field("adTagline", &AdServices::adTagline);
    r.field("shows", &AdServices::shows);
    r.field("lastShown", &AdServices::lastShown);
    r.field("liveBanners", &AdServices::liveBanners);
}
