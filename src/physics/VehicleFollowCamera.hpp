#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.hpp"

namespace ll {

// Chase view behind a target, after all other frame work. Only the view's orientation is
// smoothed; its distance to the target is kept exactly every frame, so nothing jitters or lags
// at any speed. Through loops and steep turns the view's up follows the target's up.
class VehicleFollowCamera : public Component {
  public:
    Handle<Object> target;
    float distance = 8.0f;
    float height = 2.8f;
    float lookHeight = 1.0f;       // look-at point above the target
    float rotationDamping = 4.0f;  // 1/s
    float upFollow = 0.0f;         // 0: world up except on steep surfaces, 1: always the target's up

    void snap();  // next frame places the view without smoothing
    void onLateFrame() override;

  private:
    bool placed_ = false;
    glm::quat smooth_{1, 0, 0, 0};
    glm::vec3 lastTarget_{0.0f};
    glm::quat lastTurn_{1, 0, 0, 0};
    float lastSpeed_ = 0.0f;
};

}  // namespace ll
