#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ll {

// A simulated body as the services above the physics layer see it: they move a kinematic one
// through the physics step so that what it meets is pushed. The physics layer's body implements it.
class MovableBody {
  public:
    virtual bool isKinematic() const = 0;
    // The simulated pose, not the blended drawing pose.
    virtual glm::vec3 position() const = 0;
    virtual glm::quat rotation() const = 0;
    // Both at once, where the body can answer them together.
    virtual void pose(glm::vec3& position, glm::quat& rotation) const {
        rotation = this->rotation();
        position = this->position();
    }
    // Applied at the next physics step.
    virtual void movePosition(glm::vec3 p) = 0;
    virtual void moveRotation(glm::quat q) = 0;

  protected:
    ~MovableBody() = default;
};

}  // namespace ll
