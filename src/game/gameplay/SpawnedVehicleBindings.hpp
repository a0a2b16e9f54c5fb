#pragma once
#include "engine/core/Object.hpp"

namespace ll {

// Scene buttons that call operations of the vehicle (pointScript's dialog buttons) are laid
// out against the vehicle templates; when the scene starts this points them at the same
// components of the vehicle actually spawned.
class SpawnedVehicleBindings : public ComponentOf<SpawnedVehicleBindings> {
  public:
    LL_CLASS(SpawnedVehicleBindings)
    int retargeted = 0;
    void onStart() override;
};

}  // namespace ll
