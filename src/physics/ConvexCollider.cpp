/*
 * Passes the mesh on by shared pointer as a Convex shape, so no vertices are copied here.
 */
#include "physics/ConvexCollider.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

Collider::Shape ConvexCollider::shape() const {
    Shape s;
    s.type = Shape::Type::Convex;
    s.mesh = mesh;
    return s;
}

}  // namespace ll

LL_REFLECT(ConvexCollider) {
    r.field("isTrigger", &ConvexCollider::isTrigger);
}
