#pragma once
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// Spawns the vehicle chosen in the garage ("SelectedCar") at the spawn point when created.
class VehicleManagerScript : public ComponentOf<VehicleManagerScript> {
  public:
    LL_CLASS(VehicleManagerScript)
    static Handle<Object> SelectedVehhicle;
    std::vector<Handle<Object>> Cars;  // one template per garage vehicle, garage order
    Handle<Object> carTrasn;           // the spawn point

    void onCreate() override;
};

}  // namespace ll
