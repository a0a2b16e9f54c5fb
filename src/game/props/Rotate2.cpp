/*
 * Starts one eased z rotation through the tweener that loops instead of reversing, with no delay
 * entry.
 */
#include "game/props/Rotate2.hpp"

#include "engine/core/Registry.hpp"
#include "platform/Tweener.hpp"

namespace ll {

void Rotate2::onStart() {
    Tweener::RotateBy(object(), Tweener::Hash("z", 1, "time", 6, "easetype", EaseType::easeInOutQuad,
                                              "looptype", LoopType::loop));
}

}  // namespace ll

LL_REFLECT(Rotate2) {}
