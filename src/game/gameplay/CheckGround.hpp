#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// Glides its object to a target pose at 20 units and 20 degrees per second, in physics steps.
class CheckGround : public ComponentOf<CheckGround> {
  public:
    LL_CLASS(CheckGround)
    bool moveto = false;
    Handle<Object> target;

    void onPhysicsStep() override;
};

}  // namespace ll
