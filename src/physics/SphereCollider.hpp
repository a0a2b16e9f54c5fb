/*
 * A collider whose shape is a sphere sized by one radius.
 */
#pragma once
#include "physics/Collider.hpp"

namespace ll {

class SphereCollider : public ComponentOf<SphereCollider, Collider> {
  public:
    LL_CLASS(SphereCollider)
    float radius = 0.5f;
    Shape shape() const override;
};

}  // namespace ll
