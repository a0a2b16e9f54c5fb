#pragma once
#include <vector>

#include "engine/core/Object.hpp"
#include "physics/VehicleRig.hpp"

namespace ll {

// The plane: rolls on three raycast wheels, lifts off once its wings carry it (from speed or
// off a ramp) and flies with throttle, pitch and roll from its own on-screen controls. On the
// ground roll steers the nose wheel. Arcade flight: the path follows the nose as far as the
// airspeed carries it, and the nose follows the path sideways; the wings and the nose level
// themselves when roll and pitch are released, so the plane holds its height rather than
// climbing away. Above `ceiling` the lift fades and the nose goes down, back into play.
class PlanePhysics : public ComponentOf<PlanePhysics> {
  public:
    LL_CLASS(PlanePhysics)

    float throttle = 0.0f;  // 0 .. 1
    float pitch = 0.0f;     // -1 nose down .. 1 nose up
    float roll = 0.0f;      // -1 left .. 1 right
    bool brakes = false;

    float thrust = 14.0f;        // units/s^2 at full throttle
    float maxSpeed = 60.0f;      // where drag eats all thrust
    float takeoffSpeed = 26.0f;  // lift equals weight here with the nose a little up
    float pitchRate = 1.2f;      // rad/s at full input
    float rollRate = 1.2f;
    float maxBank = 60.0f;  // degrees the roll control banks to
    float groundSteerAngle = 25.0f;
    float wheelRadius = 0.35f;
    float wheelHeight = -0.2f;
    float noseWheelZ = 2.0f;
    float mainWheelZ = -0.4f;
    float mainWheelTrack = 2.2f;
    float pathFollow = 3.0f;             // 1/s: how fast the path turns to the nose in the air
    float noseLevelRate = 2.0f;          // 1/s: the released nose comes back to level
    float ceiling = 1e9f;                // world height; the game sets it above the level
    float ceilingBand = 10.0f;           // the lift is gone this far above the ceiling
    float ceilingDive = 12.0f;           // degrees nose down while above the ceiling
    std::vector<Handle<Object>> wheels;  // drawn gear legs: nose, left, right (their tyres spin inside)

    void SetThrottle(float v);
    void SetPitch(float v);
    void SetRoll(float v);
    void SetBrake(bool on);
    float speed() const;  // units/s
    bool grounded() const;
    // The raycast wheels while the body is in a physics world (effects read their contacts).
    const VehicleRig* wheelRig() const { return rig_ ? rig_.rig.get() : nullptr; }

    void onPhysicsStep() override;
    void onFrame() override;

  private:
    bool ensureRig();
    void assist(VehicleRig& rig, float h);
    VehicleRigSlot rig_;
    std::vector<glm::vec3> wheelRest_;  // drawn gear where built: the suspension at full reach
};

}  // namespace ll
