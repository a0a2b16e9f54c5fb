#pragma once
#include "engine/Engine.hpp"

namespace ll {

// Constant forward travel at 10 units per second, without physics.
class CarScript : public ComponentOf<CarScript> {
  public:
    LL_CLASS(CarScript)
    void onFrame() override;
};

}  // namespace ll
