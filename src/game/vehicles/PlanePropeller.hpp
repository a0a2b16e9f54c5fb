#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/mesh/MeshRenderer.hpp"

namespace ll {

// The engine's own turn of the plane's blades: it spools up and down with the throttle, so the
// propeller turns on the ground before the plane rolls, and a faint disc shows the blur of fast
// blades. The hub around the rotor already turns with the airspeed (AirplaneController).
class PlanePropeller : public ComponentOf<PlanePropeller> {
  public:
    LL_CLASS(PlanePropeller)
    Handle<Object> rotor;
    Handle<MeshRenderer> blur;
    float idleRevs = 3.0f;   // turns a second with the throttle closed
    float fullRevs = 40.0f;  // at full throttle
    float spool = 2.0f;      // 1/s: how fast the revs follow the throttle
    float blurAlpha = 0.3f;  // the disc at full revs
    float revs = 0.0f;       // now, turns a second
    // The most a frame may turn the blades in all, hub included: past half of a blade's repeat
    // (180 degrees for two blades) the eye sees them run backwards.
    static constexpr float kMaxFrameTurn = 80.0f;

    void onFrame() override;
};

}  // namespace ll
