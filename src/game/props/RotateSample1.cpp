/*
 * Starts one looping tween and leaves all later motion to it, with no per-frame code.
 */
#include "game/props/RotateSample1.hpp"

#include "engine/core/Registry.hpp"
#include "platform/Tweener.hpp"

namespace ll {

void RotateSample1::onStart() {
    // The z amount is in turns: 0.75 * 360 = 270 degrees.
    Tweener::RotateBy(object(), Tweener::Hash("z", 0.75, "time", 3, "easetype", EaseType::easeInOutQuad,
                                              "looptype", "pingPong", "delay", 0.4));
}

}  // namespace ll

LL_REFLECT(RotateSample1) {}
