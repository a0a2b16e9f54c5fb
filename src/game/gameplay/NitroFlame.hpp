#pragma once
#include "engine/core/Object.hpp"

namespace ll {

// The nitro's look behind a vehicle: two flickering flame cones from the exhaust and streaks of
// speed rushing past, while its object is on.
class NitroFlame : public ComponentOf<NitroFlame> {
  public:
    LL_CLASS(NitroFlame)
    // Adds the flames and streaks under `flame` and the component that moves them.
    static NitroFlame& build(Object& flame, float vehicleWidth, float vehicleLength);
    void onFrame() override;

  private:
    float t_ = 0.0f;
};

}  // namespace ll
