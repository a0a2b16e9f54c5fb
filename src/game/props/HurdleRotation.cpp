#include "game/props/HurdleRotation.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void HurdleRotation::onFrame() {
    const float turn = static_cast<float>(speed) * runtime().time().deltaTime;
    // Nothing to turn (speed 0, or paused): leave the pose alone rather than round-trip it
    // through Euler angles, which would let it creep.
    if (turn == 0.0f) return;
    Object& o = object();
    glm::vec3 e = o.localEuler();
    e.y += turn;
    o.setLocalEuler(e);
}

}  // namespace ll

LL_REFLECT(HurdleRotation) {
    r.field("speed", &HurdleRotation::speed);
}
