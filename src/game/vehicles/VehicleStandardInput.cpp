#include "game/vehicles/VehicleStandardInput.hpp"

#include <string>

#include "engine/core/Object.hpp"
#include "engine/services/Input.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/gameplay/pointScript.hpp"
#include "physics/CarPhysics.hpp"

namespace ll {

VehicleStandardInput::Pedals VehicleStandardInput::pedals(bool continuous, float v, float forward,
                                                          float reverse, bool reverseHeld) {
    constexpr float kThreshold = 0.1f;
    if (!continuous) return reverseHeld ? Pedals{-reverse, 0.0f} : Pedals{forward, reverse};
    if (v > kThreshold) return {forward, reverse};
    if (reverse > kThreshold) return {-reverse, 0.0f};
    if (forward > kThreshold) {
        // Rolling backward: stop first, drive forward once nearly still.
        if (v < -kThreshold) return {0.0f, forward};
        return {forward, 0.0f};
    }
    return {0.0f, 0.0f};
}

void VehicleStandardInput::onStart() {
    if (target) return;
    if (Object* v = VehicleManagerScript::SelectedVehhicle.get()) target = v->getComponent<CarPhysics>();
}

void VehicleStandardInput::onFrame() {
    if (target && runtime().input().keyDown(resetVehicleKey)) m_doReset = true;
}

void VehicleStandardInput::onPhysicsStep() {
    CarPhysics* car = target.get();
    if (!car) return;
    // The keyboard reaches us through the on-screen controls, so there is one path only.
    steerInput = MySteerValue;
    forwardInput = MyRaceValue;
    reverseInput = -MyRaceValue;
    const Input& in = runtime().input();
    // Each mode reads only what it acts on: the speed in the one, the Control keys in the other.
    const bool continuous = continuousForwardAndReverse;
    static const std::string kLeftControl = "LeftControl", kRightControl = "RightControl";
    const bool controlHeld = !continuous && (in.key(kLeftControl) || in.key(kRightControl));
    Pedals p = pedals(continuous, continuous ? car->speed() : 0.0f, forwardInput, reverseInput, controlHeld);
    car->steerInput = steerInput;
    car->throttleInput = p.throttle;
    car->brakeInput = p.brake;
    car->handbrakeInput = handbrakeInput;
    // Once the run is over (past the finish) the car stops where it is, whatever is held, so
    // it does not roll off the road's end under the result screen.
    if (pointScript::over) {
        car->throttleInput = 0.0f;
        car->brakeInput = 1.0f;
        car->handbrakeInput = 0.0f;  // it loosens the rear tyres
    }
    if (m_doReset) {
        car->resetVehicle();
        m_doReset = false;
    }
}

}  // namespace ll

LL_REFLECT(VehicleStandardInput) {
    r.op("MySteer", &VehicleStandardInput::MySteer);
    r.op("MyRace", &VehicleStandardInput::MyRace);
    r.op("clickresetvehicle", &VehicleStandardInput::clickresetvehicle);
    r.field("target", &VehicleStandardInput::target);
    r.field("continuousForwardAndReverse", &VehicleStandardInput::continuousForwardAndReverse);
    r.field("steerAxis", &VehicleStandardInput::steerAxis);
    r.field("throttleAndBrakeAxis", &VehicleStandardInput::throttleAndBrakeAxis);
    r.field("resetVehicleKey", &VehicleStandardInput::resetVehicleKey);
    r.field("m_doReset", &VehicleStandardInput::m_doReset);
    r.field("steerInput", &VehicleStandardInput::steerInput);
    r.field("forwardInput", &VehicleStandardInput::forwardInput);
    r.field("reverseInput", &VehicleStandardInput::reverseInput);
    r.field("handbrakeInput", &VehicleStandardInput::handbrakeInput);
    r.field("MySteerValue", &VehicleStandardInput::MySteerValue);
    r.field("MyRaceValue", &VehicleStandardInput::MyRaceValue);
}
