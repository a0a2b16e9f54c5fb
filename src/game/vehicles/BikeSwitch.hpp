#pragma once
#include <vector>

#include "engine/Engine.hpp"
#include "physics/BikePhysics.hpp"

namespace ll {

// Forwards the on-screen riding controls to the active bike and picks which bike is controlled.
class BikeSwitch : public ComponentOf<BikeSwitch> {
  public:
    LL_CLASS(BikeSwitch)
    std::vector<Handle<Object>> Bikes;
    Handle<Object> MyCamera;
    Handle<BikePhysics> bikeScript;
    int gearst = 0;

    void BikeAccelForward(float amount);
    void BikeAccelBack(float amount);
    void BikeSteer(float amount);
    void BikeHandBrake(bool HBrakeing);
    void BikeShift(bool Shifting);
    void CurrentBikeActive(int current);
    void ShowBikeUI();

    void onCreate() override;
    void onStart() override;
};

}  // namespace ll
