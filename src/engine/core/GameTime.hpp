#pragma once
#include <cstdint>

namespace ll {

// Time as components see it. Frame time = unscaled frame time x scale; game time is their sum.
struct GameTime {
    static constexpr float kPhysicsStep = 0.02f;
    static constexpr int kMaxStepsPerFrame = 8;

    float timeScale = 1.0f;
    float deltaTime = 0.0f;  // scaled frame time
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;          // game time, seconds
    double unscaledTime = 0.0;  // since the program started
    float fixedDeltaTime = kPhysicsStep;
    uint64_t frameCount = 0;
    uint64_t physicsSteps = 0;
    bool inPhysicsStep = false;
    // A full-screen advert holds the run: frame time is 0, so game time, physics, delays and
    // routines wait, while the scene flow (a load scheduled after a button) runs on.
    bool held = false;
    double flowTime = 0.0;  // game time that keeps running through a hold
    // The current step's duration while physics runs, else the frame time.
    float dt() const { return inPhysicsStep ? fixedDeltaTime : deltaTime; }
};

}  // namespace ll
