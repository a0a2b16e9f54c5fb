#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

// Pushes the vehicle forward while nitro burns and it is below the speed limit. Lives on every
// vehicle template; nitro zones ("nos") switch it on and off, the nitro control through the
// controller.
class VehicleNitro : public ComponentOf<VehicleNitro> {
  public:
    LL_CLASS(VehicleNitro)
    enum class Mode { Acceleration = 0, Impulse = 1 };

    Mode mode = Mode::Acceleration;
    float minval = 10.0f;       // acceleration along the vehicle's forward axis, units/s^2
    float maxVelocity = 50.0f;  // nitro acts only below this speed
    Handle<Rigidbody> m_rigidbody;
    static bool isNitro;
    Handle<Object> NitroParticles;
    static Handle<VehicleNitro> instance;

    void onEnable() override;
    void onPhysicsStep() override;
    void onTriggerEnter(Object& other) override;
    void onTriggerExit(Object& other) override;
};

}  // namespace ll
