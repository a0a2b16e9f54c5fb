/*
 * Moves its object along its own forward axis, scaled by frame time so frame rate doesn't matter.
 */
#include "game/vehicles/CarScript.hpp"

#include "engine/core/Object.hpp"

namespace ll {

void CarScript::onFrame() {
    Object& o = object();
    o.setPosition(o.position() + o.forward() * (10.0f * runtime().time().deltaTime));
}

}  // namespace ll

LL_REFLECT(CarScript) {}
