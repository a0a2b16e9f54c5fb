#pragma once
#include <string>

#include "engine/Engine.hpp"

namespace ll {

// What the run shows and plays around the driving: the speedometer of cars, buses and the plane
// (the bike has its dashboard), a red flash and a banner when a hurdle is hit, the crash cue
// when the crash banner comes up, and the run's music at the settings' volume while the menu
// music waits.
class RunFeedback : public ComponentOf<RunFeedback> {
  public:
    LL_CLASS(RunFeedback)
    Handle<Object> speedometer;  // shown for cars, buses and the plane
    Handle<Text> speedText;      // whole km/h
    Handle<Image> hitFlash;      // full-screen red, fading
    Handle<Image> hitBanner;
    Handle<Image> crashedImage;  // the crash banner the run shows; its showing plays the cue
    Handle<AudioSource> crashSound;
    Handle<AudioSource> music;  // the run's music
    float bannerSeconds = 1.2f;
    float flashAlpha = 0.45f;
    int hurdleHits = 0;  // seen so far
    int crashes = 0;     // crash cues played

    // Whole km/h of a speed in units/s.
    static int kmh(float unitsPerSecond);

    void onStart() override;
    void onFrame() override;

  private:
    float bannerLeft_ = 0.0f, flashLeft_ = 0.0f;
    bool crashShown_ = false;
    int shownKmh_ = 0;
    const Text* shownOn_ = nullptr;
};

}  // namespace ll
