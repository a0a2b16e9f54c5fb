/*
 * Computes the angle afresh each frame from the sine of game time, so no error builds up. With the
 * defaults it runs between -20 and 20 degrees.
 */
#include "game/props/DandaScript.hpp"

#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void DandaScript::onFrame() {
    const double t = runtime().time().time;
    const float swing = maxRotation * static_cast<float>(std::sin(t * speed));
    object().setLocalEuler({swing, 90.0f, 90.0f});
}

}  // namespace ll

LL_REFLECT(DandaScript) {
    r.field("speed", &DandaScript::speed);
    r.field("maxRotation", &DandaScript::maxRotation);
}
