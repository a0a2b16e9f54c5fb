#pragma once
#include <vector>

#include "engine/core/Object.hpp"
#include "physics/VehicleRig.hpp"

namespace ll {

// Motorbikes: two raycast wheels in line on the Rigidbody of the same object. A balance assist
// holds the body upright (the drawn MainBody leans into turns instead); hit head-on, tipped past
// its limit or landed on its side, the bike crashes and falls until crash is cleared.
// speed is in km/h, as the dashboard shows it.
class BikePhysics : public ComponentOf<BikePhysics> {
  public:
    LL_CLASS(BikePhysics)

    // Read by the game.
    float speed = 0.0f;  // km/h, not signed
    bool grounded = false;
    float steer = 0.0f;   // current steering, -1 .. 1
    int currentGear = 1;  // 0 while in reverse
    bool Backward = false;
    bool NeutralGear = false;
    float motorRPM = 0.0f;
    struct BikeSetting {
        bool automaticGear = true;
        Handle<Object> MainBody;  // the part the rider sits on; leaned for drawing
        int gears = 5;
        float idleRPM = 900.0f;
        float maxRPM = 6500.0f;
        float engineForce = 2200.0f;  // at the rear wheel
        float topSpeed = 38.0f;       // units/s
        float reverseSpeed = 5.0f;
        float brakeDecel = 14.0f;
        float maxSteerAngle = 28.0f;  // degrees at rest
        float highSpeedSteerAngle = 4.0f;
        float steerRate = 3.0f;
        float maxLean = 40.0f;  // degrees, drawn
        float wheelRadius = 0.35f;
        float wheelBase = 1.4f;
        float wheelHeight = 0.0f;
        float suspensionRestLength = 0.3f;
        float suspensionStiffness = 500.0f;  // carries the load of a loop at nitro speed
        float balanceP = 400.0f;             // roll assist, per substep
        float balanceD = 40.0f;
        float balanceLimit = 250.0f;   // rad/s^2 the assist can give
        float fallAngle = 55.0f;       // degrees of tilt that end in a crash
        float crashSpeedDrop = 10.0f;  // units/s lost in one step: hit head-on
        float stickAngle = 50.0f;      // roads steeper than this (degrees) are "up" for gravity and balance
    } bikeSetting;
    bool crash = false;

    // Written by the game.
    bool activeControl = true;
    float accelFwd = 0.0f;
    float accelBack = 0.0f;
    float steerAmount = 0.0f;
    bool brake = false;
    bool shift = false;

    std::vector<Handle<Object>> wheels;  // drawn wheels: front, rear
    Handle<Object> frontFork;            // drawn forks and bars: steered, the front wheel spins in them

    float forwardSpeed() const;  // units/s, signed
    // The raycast wheels while the body is in a physics world (effects read their contacts).
    const VehicleRig* wheelRig() const { return rig_ ? rig_.rig.get() : nullptr; }
    void onPhysicsStep() override;
    void onFrame() override;

  private:
    bool ensureRig();
    void drawWheels();
    void assist(VehicleRig& rig, float h);
    void gearbox(float v, float dt);
    VehicleRigSlot rig_;
    float steer_ = 0.0f;
    float lastForward_ = 0.0f;
    float lean_ = 0.0f;
    float airTime_ = 0.0f;
    bool shiftWasDown_ = false;
    bool crashed_ = false;                 // crash as the assist last saw it
    glm::vec3 upright_{0.0f, 1.0f, 0.0f};  // what the balance holds the bike to, last substep
    float load_ = 1.0f;                    // suspension force over the bike's weight, smoothed
    bool steep_ = false;                   // on a road steeper than stickAngle
    std::vector<glm::vec3> wheelRest_;     // drawn wheels where built: the suspension at full reach
};

}  // namespace ll
