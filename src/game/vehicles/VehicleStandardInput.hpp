#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "physics/CarPhysics.hpp"

namespace ll {

// The adapter between the on-screen driving controls and the car controller: the controls only
// store their values, every physics step turns them into steer, throttle and brake.
class VehicleStandardInput : public ComponentOf<VehicleStandardInput> {
  public:
    LL_CLASS(VehicleStandardInput)
    Handle<CarPhysics> target;
    bool continuousForwardAndReverse = true;
    std::string steerAxis = "Horizontal";
    std::string throttleAndBrakeAxis = "Vertical";
    std::string resetVehicleKey = "Return";
    bool m_doReset = false;
    float steerInput = 0.0f;
    float forwardInput = 0.0f;
    float reverseInput = 0.0f;
    float handbrakeInput = 0.0f;
    float MySteerValue = 0.0f;
    float MyRaceValue = 0.0f;

    void MySteer(float ster) { MySteerValue = ster; }
    void MyRace(float race) { MyRaceValue = race; }
    void clickresetvehicle() { m_doReset = true; }

    struct Pedals {
        float throttle = 0.0f;
        float brake = 0.0f;
    };
    // The pedal rules for a controller moving at signed speed v; `reverseHeld` is either Control
    // key, read only without continuousForwardAndReverse.
    static Pedals pedals(bool continuous, float v, float forward, float reverse, bool reverseHeld);

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;
};

}  // namespace ll
