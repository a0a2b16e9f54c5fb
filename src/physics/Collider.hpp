#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/Object.hpp"
#include "engine/mesh/Mesh.hpp"

namespace ll {

class BulletPhysics;
struct PhysicsBody;

// Base of the collider components. A collider belongs to the nearest rigid body on its object or
// an ancestor; without one it is a static piece of the world. Switching it off (or its object)
// takes it out of the world, which reports trigger exits.
class Collider : public Component {
  public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center) {}
    ~Collider() override;

    bool isTrigger = false;
    glm::vec3 center{0.0f};  // in the object's own axes

    // What the physics layer builds, in the collider object's own space (scale not applied).
    struct Shape {
        enum class Type { Box, Sphere, Capsule, Convex, Mesh } type = Type::Box;
        glm::vec3 size{1.0f};  // box
        float radius = 0.5f;   // sphere, capsule
        float height = 2.0f;   // capsule, total
        int axis = 1;          // capsule: 0 x, 1 y, 2 z
        std::shared_ptr<const Mesh> mesh;
    };
    virtual Shape shape() const = 0;
    // Call after changing the shape, center or trigger flag of a live collider.
    void refresh();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class BulletPhysics;
    std::weak_ptr<PhysicsBody> piece_;  // its own piece, or the body it is part of
    std::weak_ptr<const void> world_;
};

}  // namespace ll
