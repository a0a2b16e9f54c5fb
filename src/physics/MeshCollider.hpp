#pragma once
#include "physics/Collider.hpp"

namespace ll {

// Triangle mesh for ramps, loops and roads. On a dynamic body it falls back to the convex hull.
class MeshCollider : public ComponentOf<MeshCollider, Collider> {
  public:
    LL_CLASS(MeshCollider)
    std::shared_ptr<const Mesh> mesh;
    Shape shape() const override;
};

}  // namespace ll
