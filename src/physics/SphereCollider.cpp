/*
 * Describes the collider as a sphere of the current radius and registers its radius and trigger
 * flag by name.
 */
#include "physics/SphereCollider.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

Collider::Shape SphereCollider::shape() const {
    Shape s;
    s.type = Shape::Type::Sphere;
    s.radius = radius;
    return s;
}

}  // namespace ll

LL_REFLECT(SphereCollider) {
    r.field("isTrigger", &SphereCollider::isTrigger);
    r.field("radius", &SphereCollider::radius);
}
