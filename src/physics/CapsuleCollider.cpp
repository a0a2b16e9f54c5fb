/*
 * Hands the capsule's dimensions to the physics layer as a plain Shape, and exposes them together
 * with the inherited trigger flag as reflected fields.
 */
#include "physics/CapsuleCollider.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

Collider::Shape CapsuleCollider::shape() const {
    Shape s;
    s.type = Shape::Type::Capsule;
    s.radius = radius;
    s.height = height;
    s.axis = axis;
    return s;
}

}  // namespace ll

LL_REFLECT(CapsuleCollider) {
    r.field("isTrigger", &CapsuleCollider::isTrigger);
    r.field("radius", &CapsuleCollider::radius);
    r.field("height", &CapsuleCollider::height);
    r.field("axis", &CapsuleCollider::axis);
}
