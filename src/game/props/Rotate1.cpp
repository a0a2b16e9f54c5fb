/*
 * Starts one eased, back-and-forth z rotation through the tweener, with every value fixed in the
 * code.
 */
#include "game/props/Rotate1.hpp"

#include "engine/core/Registry.hpp"
#include "platform/Tweener.hpp"

namespace ll {

void Rotate1::onStart() {
    Tweener::RotateBy(object(), Tweener::Hash("z", 1, "time", 6, "easetype", EaseType::easeInOutQuad,
                                              "looptype", "pingPong", "delay", 0.4));
}

}  // namespace ll

LL_REFLECT(Rotate1) {}
