#pragma once

#include "engine/core/Object.hpp"

namespace ll {

// Spins the obstacle about its own vertical axis at speed degrees per second of game time.
class HurdleRotation : public ComponentOf<HurdleRotation> {
  public:
    LL_CLASS(HurdleRotation)
    int speed = 0;
    void onFrame() override;
};

}  // namespace ll
