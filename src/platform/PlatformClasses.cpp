/*
 * Adds four platform classes to the given registry, one LL_REGISTER line for each.
 */
#include "platform/PlatformClasses.hpp"

#include "engine/core/Registry.hpp"

namespace ll {

void registerPlatformClasses(Registry& reg) {
    LL_REGISTER(AdServices, reg);
    LL_REGISTER(DailyRewards, reg);
    LL_REGISTER(Tweener, reg);
    LL_REGISTER(TweenRunner, reg);
}

}  // namespace ll
