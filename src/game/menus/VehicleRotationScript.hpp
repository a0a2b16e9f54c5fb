#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// The garage turntable: turns its target about the vertical axis at `speed` degrees per second.
class VehicleRotationScript : public ComponentOf<VehicleRotationScript> {
  public:
    LL_CLASS(VehicleRotationScript)
    int speed = 0;
    Handle<Object> target;

    void onFrame() override;
};

}  // namespace ll
