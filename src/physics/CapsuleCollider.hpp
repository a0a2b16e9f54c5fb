/*
 * Collider component that describes a capsule, standing along y by default.
 */
#pragma once
#include "physics/Collider.hpp"

namespace ll {

class CapsuleCollider : public ComponentOf<CapsuleCollider, Collider> {
  public:
    LL_CLASS(CapsuleCollider)
    float radius = 0.5f;
    // Round ends included: 2.0 with radius 0.5 leaves a straight part of 1.0.
    float height = 2.0f;
    int axis = 1;  // 0 x, 1 y, 2 z
    Shape shape() const override;
};

}  // namespace ll
