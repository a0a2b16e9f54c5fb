/*
 * Keeps a stack of open adverts and shows the newest one on a canvas of text, image and button
 * objects, with a banner beside it. The open adverts and banner ids are plain data apart from
 * those objects, so rebuild can replace the canvas and refresh can fill it again from the data.
 * Viewer actions and the end of a video only call the advert's callbacks; an entry leaves the
 * stack when close is called with its id. Times are passed in by the caller, and the last one is
 * kept for calls that bring none.
 */
#include "platform/ads/AdOverlay.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

namespace {
// Anchor and pivot are the same point, so an element at {1, 1} sits inside the corner instead of
// hanging over it.
template <class T>
T& element(Object& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
    Object& o = parent.addChild(name);
    T& e = o.addComponent<T>();
    e.anchor = anchor;
    e.pivot = anchor;
    e.offset = offset;
    e.size = size;
    return e;
}
Button& control(Object& parent, const std::string& name, const std::string& label, glm::vec2 anchor,
                glm::vec2 offset, Component& target, const std::string& op) {
    Button& b = element<Button>(parent, name, anchor, offset, {220, 70});
    b.label = label;
    b.color = {0.92f, 0.92f, 0.95f, 1.0f};
    // The press is bound to an operation of target by name, so a renamed operation must be renamed
    // in rebuild too.
    b.onClick.push_back({&target, op, {}});
    return b;
}
// The simulated networks show adverts from the game's own world: no real brand, no class name.
struct Card {
    const char* headline;
    const char* tagline;
};
constexpr Card kCards[] = {
    {"GRIPLINE TYRES", "Hold the loop. Every loop."},
    {"NITRO FIZZ", "The boost that comes in a can."},
    {"RAMPWORKS STEEL", "Mega ramps, built to be landed on."},
    {"QUORVANE BUS LINES", "Ride the route, skip the traffic."},
    {"SKYHOP FLIGHT SCHOOL", "Learn to fly over the ladder."},
    {"CHECKPOINT COVER", "Three tries are good. Cover is better."},
};
constexpr int kCardCount = static_cast<int>(sizeof(kCards) / sizeof(kCards[0]));
// Rounds up, so 4.2 shows as 5 and 0 appears only when the time is over. The small slack keeps
// 3.0000000001 from showing as 4.
int secondsLeft(double left) {
    return std::max(0, static_cast<int>(std::ceil(left - 1e-6)));
}
}  // namespace

// The new advert covers those already open. Ids count up and are not reused, so an old id can't
// match a later advert.
int AdOverlay::open(Ad ad, double now) {
    const int id = nextId_++;
    lastNow_ = now;
    open_.push_back({id, std::move(ad), now});
    refresh(now);
    return id;
}

// An unknown id removes nothing. An advert uncovered by this keeps its own shownAt, so the time it
// spent covered counts: opened at 0 with length 5 and uncovered at 4, it has one second left.
void AdOverlay::close(int id) {
    std::erase_if(open_, [&](const Entry& e) { return e.id == id; });
    refresh(lastNow_);
}

bool AdOverlay::isOpen(int id) const {
    return std::any_of(open_.begin(), open_.end(), [&](const Entry& e) { return e.id == id; });
}

// Banners share one object, shown while at least one id is in the set. Before the canvas exists
// only the set changes, and rebuild applies it.
void AdOverlay::setBanner(int id, bool displayed) {
    if (displayed)
        banners_.insert(id);
    else
        banners_.erase(id);
    if (Object* b = banner.get()) b->setActive(!banners_.empty());
}

// Leaves the open adverts in place; a later refresh with one still open holds the run again.
void AdOverlay::release() {
    if (rt_) rt_->holdRun(false);
}

// The old canvas goes first, then each handle is pointed at its new element. Open adverts and
// banner ids are untouched, and the closing refresh puts them back on screen at the last known
// time.
void AdOverlay::rebuild(Runtime& rt, Component& controls) {
    rt_ = &rt;
    if (Object* old = canvas_.get()) rt.destroy(*old);
    Object& canvas = rt.createObject("AdCanvas");
    rt.survive(canvas);
    auto& root = canvas.addComponent<UiElement>();
    root.stretch = true;
    root.color = glm::vec4(0.0f);
    canvas_ = &canvas;

    Object& ov = canvas.addChild("AdOverlay");
    auto& backdrop = ov.addComponent<Image>();
    backdrop.stretch = true;
    backdrop.color = {0.04f, 0.04f, 0.06f, 0.97f};
    backdrop.raycastTarget = true;  // the game underneath takes no presses while an advert shows
    title_ = &element<Text>(ov, "AdTitle", {0.5f, 0.62f}, {0, 0}, {1100, 90});
    title_->fontSize = 54;
    tagline_ = &element<Text>(ov, "AdTagline", {0.5f, 0.54f}, {0, 0}, {1100, 60});
    tagline_->fontSize = 36;
    tagline_->color = {1.0f, 0.85f, 0.35f, 1.0f};
    mark_ = &element<Text>(ov, "AdMark", {0.05f, 0.92f}, {0, 0}, {300, 40});
    mark_->fontSize = 24;
    mark_->color = {0.7f, 0.7f, 0.75f, 1.0f};
    countdown_ = &element<Text>(ov, "AdCountdown", {0.5f, 0.44f}, {0, 0}, {800, 60});
    countdown_->fontSize = 34;
    progress_ = &element<Image>(ov, "AdProgress", {0.5f, 0.38f}, {0, 0}, {900, 18});
    progress_->color = {1.0f, 0.78f, 0.2f, 1.0f};
    close_ = &control(ov, "AdClose", "Close", {0.95f, 0.92f}, {0, 0}, controls, "CloseAd");
    skip_ = &control(ov, "AdSkip", "Skip", {0.95f, 0.08f}, {0, 0}, controls, "SkipAd");
    visit_ = &control(ov, "AdVisit", "Visit advertiser", {0.5f, 0.2f}, {0, 0}, controls, "ClickAd");
    visit_->size = {360, 70};
    overlay = &ov;

    // The network's standard banner, 320 x 50, at the top right corner.
    Image& bn = element<Image>(canvas, "AdBanner", {1.0f, 1.0f}, {0, 0}, {320, 50});
    bn.color = {0.95f, 0.95f, 0.98f, 1.0f};
    bn.raycastTarget = true;
    Text& bt = element<Text>(bn.object(), "AdBannerText", {0.5f, 0.5f}, {0, 0}, {310, 44});
    bt.text = "Nitro Fizz: boost in a can";
    bt.fontSize = 22;
    bt.color = {0.1f, 0.1f, 0.12f, 1.0f};
    banner = &bn.object();
    bn.object().setActive(!banners_.empty());
    refresh(lastNow_);
}

// Sets the hold before looking for the overlay, so the run is held or let go even when there is no
// canvas to draw on.
void AdOverlay::refresh(double now) {
    if (rt_) rt_->holdRun(!open_.empty());
    Object* ov = overlay.get();
    if (!ov) return;
    Entry* e = top();
    ov->setActive(e != nullptr);
    if (!e) return;
    const double t = now - e->shownAt;
    const Ad& ad = e->ad;
    // Ids start at 1, so the first advert takes card 0 and, with six cards, the seventh takes card
    // 0 again.
    const Card& card = kCards[(e->id - 1) % kCardCount];
    if (Text* x = title_.get()) x->text = card.headline;
    if (Text* x = tagline_.get()) x->text = card.tagline;
    if (Text* x = mark_.get()) x->text = ad.rewarded ? "Ad - rewarded video" : "Ad";
    if (Text* x = countdown_.get()) {
        // The reward countdown goes before the close countdown. A rewarded advert with length 5
        // and closeAfter 8 reads "Reward in 2" at 3 seconds and "Close in 2" at 6.
        if (ad.rewarded && !e->ended && t < ad.length)
            x->text = "Reward in " + std::to_string(secondsLeft(ad.length - t));
        else if (t < ad.closeAfter)
            x->text = "Close in " + std::to_string(secondsLeft(ad.closeAfter - t));
        else
            x->text.clear();
    }
    if (Image* p = progress_.get()) {
        p->object().setActive(ad.rewarded);
        // A length of 0 would divide by zero, so it counts as a full bar.
        p->setFill(ad.length > 0 ? static_cast<float>(std::min(1.0, t / ad.length)) : 1.0f);
    }
    if (Button* b = close_.get()) b->interactable = t >= ad.closeAfter - 1e-6;
    if (Button* b = skip_.get()) {
        b->object().setActive(ad.skipAfter >= 0 && !e->ended);
        b->interactable = ad.skipAfter >= 0 && t >= ad.skipAfter - 1e-6;
    }
}

void AdOverlay::update(double now, bool automatic, bool simulatedViewer) {
    lastNow_ = now;
    if (Entry* e = top(); e && automatic) {
        const int id = e->id;
        const double t = now - e->shownAt;
        if (t >= e->ad.length - 1e-6 && !e->ended) {
            // Set before the callback runs, so the end is reported once even if the callback leads
            // back here.
            e->ended = true;
            if (e->ad.reachedEnd) {
                auto fn = e->ad.reachedEnd;  // may open or close adverts
                fn();
            }
        }
        // The callback may have changed the vector, which leaves e dangling, so the top is fetched
        // again. Comparing ids keeps the simulated viewer from closing an advert the callback has
        // just opened.
        e = top();
        if (simulatedViewer && e && e->id == id && t >= std::max(e->ad.length, e->ad.closeAfter) - 1e-6 &&
            e->ad.closed) {
            auto fn = e->ad.closed;
            fn();
        }
    }
    refresh(now);
}

// Checks the time itself, with the same slack as the button, so a call that doesn't come from a
// press can't close early either. The function is copied because calling close from inside it
// destroys the entry that holds the original.
void AdOverlay::closeTop(double now) {
    Entry* e = top();
    if (!e || now - e->shownAt < e->ad.closeAfter - 1e-6 || !e->ad.closed) return;
    auto fn = e->ad.closed;
    fn();
}

// A negative skipAfter means no skip is offered, whatever the time.
void AdOverlay::skipTop(double now) {
    Entry* e = top();
    if (!e || e->ad.skipAfter < 0 || now - e->shownAt < e->ad.skipAfter - 1e-6 || !e->ad.skipped) return;
    auto fn = e->ad.skipped;
    fn();
}

void AdOverlay::clickTop() {
    Entry* e = top();
    if (!e || !e->ad.clicked) return;
    auto fn = e->ad.clicked;
    fn();
}

}  // namespace ll
