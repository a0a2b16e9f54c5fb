#pragma once
#include <string>

#include "engine/core/Object.hpp"

namespace ll {

// Slides the obstacle back and forth along one of its own axes at constant speed.
class MoveHurdleScript : public ComponentOf<MoveHurdleScript> {
  public:
    LL_CLASS(MoveHurdleScript)
    std::string direction = "x";   // axis key: "x", "y" or "z"
    float directionAmount = 1.0f;  // world units per pass
    float delay = 0.0f;
    float time = 1.0f;
    void onStart() override;
};

}  // namespace ll
