#pragma once
#include <vector>

#include "engine/core/Object.hpp"
#include "physics/VehicleRig.hpp"

namespace ll {

class Rigidbody;

// Cars and buses: four raycast wheels on the Rigidbody of the same object. The game writes the
// four inputs every physics step; they are clamped here. Stays on loops through gravity along
// steep road surfaces, a little downforce and roll damping; levels itself in long jumps.
class CarPhysics : public ComponentOf<CarPhysics> {
  public:
    LL_CLASS(CarPhysics)

    float steerInput = 0.0f;      // -1 left .. 1 right
    float throttleInput = 0.0f;   // -1 .. 1, negative drives backward
    float brakeInput = 0.0f;      // 0 .. 1
    float handbrakeInput = 0.0f;  // 0 .. 1

    // Tuning (vehicles.json fills the first ones).
    float engineForce = 9000.0f;  // all wheels together, at full throttle
    float topSpeed = 45.0f;       // units/s under the engine alone
    float reverseSpeed = 12.0f;
    float brakeDecel = 22.0f;  // units/s^2 at full brake
    float handbrakeDecel = 12.0f;
    float coastDecel = 0.8f;           // rolling resistance with no pedal
    float maxSteerAngle = 32.0f;       // degrees, at rest
    float highSpeedSteerAngle = 6.0f;  // degrees, at top speed
    float steerRate = 4.0f;            // input units per second
    float wheelRadius = 0.4f;
    float wheelBase = 2.8f;
    float trackWidth = 1.7f;
    float wheelHeight = 0.0f;  // wheel mounts, in the object's axes
    float suspensionRestLength = 0.4f;
    float suspensionStiffness = 320.0f;  // carries about 45 g: the load of a loop at nitro speed
    float suspensionDamping = 0.5f;      // share of critical damping when compressing
    float frictionSlip = 1.5f;
    float rollInfluence = 0.1f;
    float downforce = 0.002f;            // units/s^2 per (units/s)^2, toward the road
    float stickAngle = 50.0f;            // roads steeper than this (degrees) take gravity along their normal
    float steepSteer = 0.0f;             // share of the steering that still acts on such roads
    float rollDamping = 4.0f;            // 1/s, on the ground
    float loadYawHold = 100.0f;          // 1/s, holds the yaw to the wheels' on steep or hard-pressed roads
    float airAssist = 3.0f;              // 1/s^2, levels the car after a while in the air
    std::vector<Handle<Object>> wheels;  // drawn wheels: front left, front right, rear left, rear right

    float speed() const;  // signed, along the vehicle's forward axis
    // On its wheels where it is, level, at rest; inputs cleared.
    void resetVehicle();
    int groundedWheels() const;
    // The raycast wheels while the body is in a physics world (effects read their contacts).
    const VehicleRig* wheelRig() const { return rig_ ? rig_.rig.get() : nullptr; }

    void onPhysicsStep() override;
    void onFrame() override;

  private:
    bool ensureRig();
    void assist(VehicleRig& rig, float h);
    // 1 on flat roads, 0 on roads steeper than stickAngle + 10, between in the 20 degrees around it.
    float steerShare() const;
    VehicleRigSlot rig_;
    float steer_ = 0.0f;
    float airTime_ = 0.0f;
    float roadUp_ = 1.0f;      // upward share of the road normal under the wheels, last substep
    float load_ = 1.0f;        // suspension force over the car's weight, smoothed
    float wheelAngle_ = 0.0f;  // radians the front wheels point, last step
};

}  // namespace ll
