/*
 * Computes the angle afresh each frame from the sine of game time, centred on -90 degrees: the
 * defaults run from -100 to -80.
 */
#include "game/props/JhulaScript.hpp"

#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void JhulaScript::onFrame() {
    const double t = runtime().time().time;
    const float swing = maxRotation * static_cast<float>(std::sin(t * speed));
    object().setLocalEuler({0.0f, swing - 90.0f, 90.0f});
}

}  // namespace ll

LL_REFLECT(JhulaScript) {
    r.field("speed", &JhulaScript::speed);
    r.field("maxRotation", &JhulaScript::maxRotation);
}
