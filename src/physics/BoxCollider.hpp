/*
 * Gives an object a box collider; size 2 at world scale 3 spans 6 units.
 */
#pragma once
#include "physics/Collider.hpp"

namespace ll {

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
  public:
    LL_CLASS(BoxCollider)
    glm::vec3 size{1.0f};
    Shape shape() const override;
};

}  // namespace ll
