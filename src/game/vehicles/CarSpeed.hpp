#pragma once

namespace ll {

class CarPhysics;

// The car's forward speed, read once and shared by the scripts around the car: each reading of
// it turns the body's matrix into a quaternion, and the sounds, effects and HUD all ask in the
// same frame. A reading holds while the frame, the physics step and the body's velocity are the
// ones it was taken at; a reset or a push within the frame shows in the velocity.
class CarSpeed {
  public:
    static float of(const CarPhysics& car);
};

}  // namespace ll
