/*
 * Runs the free-mode ad countdown on simulated frames and checks its panel, its text and the saved
 * AdsCall count at chosen moments. FreeModeRig builds the object tree by hand, and until() steps
 * frames of 0.05 s up to a game time counted from the component's start. A test can thus look just
 * before and just after a deadline, as at 119.95 and 120.05. Times must rise within a test, since
 * a moment already past runs no frames.
 */
#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/ads/AdsTestRig.hpp"
#include "game/ads/FreeModeAdLoad.hpp"

namespace ll {
namespace {

// The component with its panel, text and environment, as a free-mode scene would hold them.
struct FreeModeRig : AdsTestRig {
    FreeModeAdLoad* ads = nullptr;
    Object* panel = nullptr;
    Object* env = nullptr;
    Text* text = nullptr;
    double started = 0;
    FreeModeRig() {
        load("MainMenu");  // leaves the splash, whose timer would change the scene
        Object& root = rt.createObject("FreeModeAds");
        panel = &root.addChild("AdPanel");
        text = &panel->addChild("AdText").addComponent<Text>();
        env = &root.addChild("Env");
        // Both start hidden, so that a test can see the component itself turn them on.
        panel->setActive(false);
        env->setActive(false);
        ads = &root.addComponent<FreeModeAdLoad>();
        ads->AdPanel = panel;
        ads->AdText = text;
        ads->Env = env;
        step(1);  // starts in this frame
        // The menu has already used up game time, so the component's start becomes the zero point.
        started = rt.time().time;
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) rt.frame(0.05f);
    }
    // Runs frames until the game time since the start reaches t.
    void until(double t) {
        while (rt.time().time - started < t - 1e-6) step(1);
    }
    int adsCall() { return rt.prefs().getInt("AdsCall", 0); }
};

TEST(FreeModeAdLoad, CountdownAt120AndEvery150SecondsThenAnInterstitial) {
    FreeModeRig r;
    r.until(0.15);
    EXPECT_TRUE(r.env->activeSelf());
    r.until(119.95);
    EXPECT_FALSE(r.panel->activeSelf());
    struct Step {
        double t;
        const char* text;
    };
    for (const Step& s : {Step{120.05, "Ad is Loading..."}, Step{121.05, "Ad is Loading... 03 "},
                          Step{122.05, "Ad is Loading... 02 "}, Step{123.05, "Ad is Loading... 01 "}}) {
        r.until(s.t);
        EXPECT_TRUE(r.panel->activeSelf()) << s.t;
        EXPECT_EQ(r.text->text, s.text) << s.t;
        EXPECT_EQ(r.adsCall(), 0) << s.t;
    }
    r.until(124.05);
    EXPECT_FALSE(r.panel->activeSelf());
    EXPECT_EQ(r.adsCall(), 1);
    r.until(269.95);
    EXPECT_FALSE(r.panel->activeSelf());
    // 270 is 120 + 150: the interval runs from the start of one countdown to the start of the
    // next, not from its end at 124.
    r.until(270.05);
    EXPECT_TRUE(r.panel->activeSelf());
    r.until(274.05);
    EXPECT_EQ(r.adsCall(), 2);
}

TEST(FreeModeAdLoad, ThirtySecondsOfPauseDelayTheCountdownByThirtySeconds) {
    FreeModeRig r;
    r.until(60);
    // At time scale 0 the game time stands still and until() would never return, so the pause is
    // measured in unscaled time.
    const double unscaledAtPause = r.rt.time().unscaledTime;
    r.rt.setTimeScale(0);
    while (r.rt.time().unscaledTime - unscaledAtPause < 30 - 1e-6) r.step(1);
    r.rt.setTimeScale(1);
    // 120 s of game time are 150 s of wall time now.
    r.until(119.95);
    EXPECT_FALSE(r.panel->activeSelf());
    // The sum is 30 s of pause plus the play from 60 to 119.95; the tolerance of 0.1 covers two
    // frames.
    EXPECT_NEAR(r.rt.time().unscaledTime - unscaledAtPause, 30 + 59.95, 0.1);
    r.until(120.05);
    EXPECT_TRUE(r.panel->activeSelf());
}

TEST(FreeModeAdLoad, OfflineTheCountdownStillRunsAndHides) {
    FreeModeRig r;
    r.rt.device().fixReachability(Reachability::NotReachable);
    r.until(124.05);
    EXPECT_FALSE(r.panel->activeSelf());
    EXPECT_EQ(r.text->text, "Ad is Loading... 01 ");
    // The key must be absent: reading it with a default of 0 could not tell a stored 0 from no
    // count at all.
    EXPECT_FALSE(r.rt.prefs().hasKey("AdsCall"));
}

}  // namespace
}  // namespace ll
