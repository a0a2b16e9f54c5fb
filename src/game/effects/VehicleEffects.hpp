#pragma once
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "game/effects/EffectParticles.hpp"
#include "game/effects/SkidMarks.hpp"

namespace ll {

class VehicleRig;

// What a driven vehicle throws into the scene's effects: smoke and a fading mark from every tyre
// that slides or loses its grip (and from the driven tyres spun up at a standing start), dust
// where it lands, sparks where it hits hard or strikes an obstacle (with chips of the obstacle,
// and dark smoke and sparks off the car for a moment after, wherever it is put back), shards
// where it breaks a glass wall. The effects themselves are the scene's (an object "Effects"
// with the pools "TyreSmoke", "Sparks", "GlassShards" and "SkidMarks"); a scene without them
// gets none.
class VehicleEffects : public ComponentOf<VehicleEffects> {
  public:
    LL_CLASS(VehicleEffects)
    Handle<EffectParticles> smoke, sparks, shards;
    Handle<SkidMarks> marks;
    float slideSpeed = 2.0f;    // units/s a tyre slides sideways before it smokes and marks
    float fullSlide = 8.0f;     // sliding this much faster gives the most smoke
    float gripLimit = 0.8f;     // a tyre holding less than this much of its grip slides
    float launchSpeed = 5.0f;   // a full throttle below this speed spins the driven tyres
    float hitSpeed = 5.0f;      // speed lost in one step that strikes sparks
    float landingSpeed = 5.0f;  // units/s downward that throws dust on landing
    float tyreWidth = 0.3f;
    float hurtTime = 1.5f;  // seconds a vehicle smokes and sparks after it struck an obstacle

    // Read by tests and scripts.
    float slide = 0.0f;     // 0 .. 1, the hardest-sliding tyre now
    float sideSlip = 0.0f;  // units/s, the fastest sideways tyre now
    float grip = 1.0f;      // the least grip of a tyre on the ground now
    int sliding = 0;        // tyres marking now
    int sparkBursts = 0, shardBursts = 0, dustBursts = 0;
    float hurt = 0.0f;  // seconds of smoking left after an obstacle hit

    // The scene's pools under a new object "Effects"; once per gameplay scene.
    static Object& addScenePools(Runtime& rt);

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onTriggerEnter(Object& other) override;

  private:
    struct WheelInput {
        const VehicleRig* rig = nullptr;
        float throttle = 0.0f, handbrake = 0.0f, speed = 0.0f;
        int firstDriven = 0, lastDriven = -1;  // tyres the engine turns
    };
    WheelInput readVehicle() const;
    const VehicleRig* wheelRig() const;  // readVehicle's rig alone, without the pedals and speed
    void findEffects();
    void strike(glm::vec3 at, glm::vec3 away, float strength, float floorHeight);
    glm::vec3 edgeToward(glm::vec3 worldDirection) const;  // the body's surface that way
    void debris(const Object& obstacle, glm::vec3 velocity, float floorHeight);
    void smokeHurt(float dt, float share);
    float random();  // 0 .. 1
    glm::vec3 scatter(float amount);

    std::array<float, 8> owed_{};  // smoke puffs due per tyre, fractions carried over
    glm::vec3 lastVelocity_{0.0f}, lastPosition_{0.0f};
    glm::vec3 framePosition_{0.0f};  // the body at the last frame, to see it put back
    float hurtOwed_ = 0.0f;
    bool stepSeen_ = false;
    float airTime_ = 0.0f;
    double hurdleAt_ = -10.0;
    std::vector<Handle<Object>> broken_;
    uint32_t rng_ = 0x9e3779b9u;
};

}  // namespace ll
