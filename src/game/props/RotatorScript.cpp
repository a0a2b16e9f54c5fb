#include "game/props/RotatorScript.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

// Only the heading is kept, so any tilt is gone after the first frame.
void RotatorScript::onFrame() {
    Object& o = object();
    o.setEuler({0.0f, o.heading() + 30.0f * runtime().time().deltaTime, 0.0f});
}

}  // namespace ll

LL_REFLECT(RotatorScript) {}
