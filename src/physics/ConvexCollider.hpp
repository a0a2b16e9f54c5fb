#pragma once
#include "physics/Collider.hpp"

namespace ll {

// Convex hull of a mesh: the shape for fast dynamic bodies, which keeps continuous collision.
class ConvexCollider : public ComponentOf<ConvexCollider, Collider> {
  public:
    LL_CLASS(ConvexCollider)
    std::shared_ptr<const Mesh> mesh;
    Shape shape() const override;
};

}  // namespace ll
