#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

class Component;
class Object;
class Runtime;

// The advert that covers the screen while an ad of a simulated network is shown, and the
// mobile banner. Both are UI model objects under a canvas of their own, so the window draws them
// and a headless run can read them.
class AdOverlay {
  public:
    struct Ad {
        std::string network, kind;         // "MobileAdSdk", "interstitial"
        bool rewarded = false;             // a video with a progress bar
        double length = 5;                 // seconds the advert runs
        double closeAfter = 0;             // the close button takes presses this long after the start
        double skipAfter = -1;             // the skip button, when the network offers one (< 0: none)
        std::function<void()> reachedEnd;  // a video played to its end (automatic policy only)
        std::function<void()> closed, skipped, clicked;  // the viewer's controls
    };

    int open(Ad ad, double now);
    void close(int id);
    bool isOpen(int id) const;
    size_t openCount() const { return open_.size(); }
    void setBanner(int id, bool displayed);
    // Lets go of the run, for services that end while an advert is up.
    void release();
    size_t bannersDisplayed() const { return banners_.size(); }

    // While an advert covers the screen the run is held (see Runtime::holdRun).
    // (Re)creates the canvas as the last root so it draws, and takes presses, above every scene
    // object; called at start and after each scene load. `controls` receives the button calls.
    void rebuild(Runtime& rt, Component& controls);
    // Countdown and progress; with the automatic policy a video that reaches its end reports it,
    // and a simulated viewer (no window) closes each advert when it has run its length.
    void update(double now, bool automatic, bool simulatedViewer);
    void closeTop(double now);
    void skipTop(double now);
    void clickTop();

    Handle<Object> overlay, banner;
    // The shown advert's headline and tagline.
    Handle<Text> headline() const { return title_; }
    Handle<Text> tagline() const { return tagline_; }

  private:
    struct Entry {
        int id;
        Ad ad;
        double shownAt;
        bool ended = false;
    };
    Entry* top() { return open_.empty() ? nullptr : &open_.back(); }
    void refresh(double now);

    std::vector<Entry> open_;
    std::set<int> banners_;
    int nextId_ = 1;
    double lastNow_ = 0;
    Runtime* rt_ = nullptr;
    Handle<Object> canvas_;
    Handle<Text> title_, tagline_, mark_, countdown_;
    Handle<Image> progress_;
    Handle<Button> close_, skip_, visit_;
};

}  // namespace ll
