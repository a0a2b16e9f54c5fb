#pragma once

#include "engine/core/Object.hpp"

namespace ll {

// A swing about the vertical, phased by game time so that every swing of one speed moves in step.
class JhulaScript : public ComponentOf<JhulaScript> {
  public:
    LL_CLASS(JhulaScript)
    float speed = 1.0f;
    float maxRotation = 10.0f;
    void onFrame() override;
};

}  // namespace ll
