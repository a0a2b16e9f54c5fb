/*
 * Adds speed times the frame's duration to the target's local Y angle: at speed 30, a frame of
 * 0.02 s adds 0.6 degrees. Without a target the frame is skipped.
 */
#include "game/menus/VehicleRotationScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void VehicleRotationScript::onFrame() {
    Object* t = target.get();
    if (!t) return;
    glm::vec3 e = t->localEuler();
    t->setLocalEuler({e.x, e.y + runtime().time().deltaTime * static_cast<float>(speed), e.z});
}

}  // namespace ll

LL_REFLECT(VehicleRotationScript) {
    r.field("speed", &VehicleRotationScript::speed);
    r.field("target", &VehicleRotationScript::target);
}
