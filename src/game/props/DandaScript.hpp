#pragma once

#include "engine/core/Object.hpp"

namespace ll {

// A swing about the first axis, phased by game time like every other swing of its speed.
class DandaScript : public ComponentOf<DandaScript> {
  public:
    LL_CLASS(DandaScript)
    float speed = 2.0f;
    float maxRotation = 20.0f;
    void onFrame() override;
};

}  // namespace ll
