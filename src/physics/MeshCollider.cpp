/*
 * Describes the mesh as a triangle shape, sharing it; reflection covers only the trigger flag.
 */
#include "physics/MeshCollider.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

Collider::Shape MeshCollider::shape() const {
    Shape s;
    s.type = Shape::Type::Mesh;
    s.mesh = mesh;
    return s;
}

}  // namespace ll

LL_REFLECT(MeshCollider) {
    r.field("isTrigger", &MeshCollider::isTrigger);
}
