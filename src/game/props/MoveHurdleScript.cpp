/*
 * Starts one repeating move through the tweener and does no work per frame. The fields are read in
 * onStart, so they must be set before it runs.
 */
#include "game/props/MoveHurdleScript.hpp"

#include "engine/core/Registry.hpp"
#include "platform/Tweener.hpp"

namespace ll {

void MoveHurdleScript::onStart() {
    // The first pair is the axis key and its distance; the rest are named options.
    Tweener::MoveBy(object(),
                    Tweener::Hash(direction, directionAmount, "time", time, "easetype", EaseType::linear,
                                  "looptype", LoopType::pingPong, "delay", delay));
}

}  // namespace ll

LL_REFLECT(MoveHurdleScript) {
    r.field("direction", &MoveHurdleScript::direction);
    r.field("directionAmount", &MoveHurdleScript::directionAmount);
    r.field("delay", &MoveHurdleScript::delay);
    r.field("time", &MoveHurdleScript::time);
}
