#pragma once
#include "engine/Engine.hpp"

namespace ll {

// Swipe-speed probe: logs how fast the pointer travelled between press and release.
class Player : public ComponentOf<Player> {
  public:
    LL_CLASS(Player)
    glm::vec3 startPos{0.0f};
    float startTime = 0.0f;
    void onFrame() override;
};

}  // namespace ll
