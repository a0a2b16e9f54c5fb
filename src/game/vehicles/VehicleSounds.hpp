#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/AudioSource.hpp"

namespace ll {

// The driven vehicle's sounds: an engine voice of its kind whose pitch and loudness follow the
// revs (or the speed) and the throttle, gear changes on the bike, tyres squealing in a slide,
// knocks scaled by the hit, landing thumps, and the cues of hurdles and glass walls. It also
// counts the moments the screen reacts to (hurdle hits, hard landings).
class VehicleSounds : public ComponentOf<VehicleSounds> {
  public:
    LL_CLASS(VehicleSounds)
    enum class Kind { Car = 0, Bus = 1, Bike = 2, Plane = 3 };
    Kind kind = Kind::Car;
    Handle<AudioSource> engine, tyres, impact, landing, hurdle, glass, shift;

    float revs = 0.0f;         // 0 idle .. 1 flat out, as heard
    float throttle = 0.0f;     // 0 .. 1, as heard
    float slip = 0.0f;         // 0 .. 1, how hard the tyres slide
    float airTime = 0.0f;      // seconds off the ground
    float lastLanding = 0.0f;  // downward speed of the last landing, units/s
    float lastImpact = 0.0f;   // speed lost in the last knock, units/s
    int hurdleHits = 0, hardLandings = 0, landings = 0, impacts = 0, gearChanges = 0, glassWalls = 0;
    float hardLandingSpeed = 11.0f;  // units/s downward; harder shakes the view
    float impactSpeed = 2.5f;        // units/s lost in one step counts as a knock

    // Adds the component and its sources (on a child "Sounds") to a vehicle or its template.
    static VehicleSounds& equip(Object& vehicle, Kind kind);
    // The engine's pitch for revs and throttle (0 .. 1 each).
    static float enginePitch(Kind kind, float revs, float throttle);
    static float engineVolume(Kind kind, float revs, float throttle);
    // The vehicle's wheels touch the ground (any kind).
    static bool onGround(const Object& vehicle);

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onTriggerEnter(Object& other) override;

  private:
    void readEngine(float& wantRevs, float& wantThrottle) const;
    glm::vec3 lastVelocity_{0.0f}, lastPosition_{0.0f};
    bool stepSeen_ = false;
    int lastGear_ = 1;
    float hurdleAt_ = -10.0f;
    std::vector<Handle<Object>> broken_;  // glass walls already shattered
};

}  // namespace ll
