#pragma once

#include "engine/core/Object.hpp"

namespace ll {

// Turns the obstacle about the world vertical at 30 degrees per second, standing it upright.
class RotatorScript : public ComponentOf<RotatorScript> {
  public:
    LL_CLASS(RotatorScript)

    void onFrame() override;
};

}  // namespace ll
