/*
 * Describes a box by its unscaled full edge lengths; BulletPhysics scales and halves them.
 */
#include "physics/BoxCollider.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

Collider::Shape BoxCollider::shape() const {
    Shape s;
    s.type = Shape::Type::Box;
    s.size = size;
    return s;
}

}  // namespace ll

LL_REFLECT(BoxCollider) {
    r.field("isTrigger", &BoxCollider::isTrigger);
}
