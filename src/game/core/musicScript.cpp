/*
 * Creation claims a shared static handle, so a single music object persists.
 */
#include "game/core/musicScript.hpp"

#include "engine/core/Registry.hpp"
#include "game/core/SurvivingInstance.hpp"

namespace ll {

Handle<musicScript> musicScript::instance;

void musicScript::onCreate() {
    // The result is dropped because no later step here depends on winning the claim.
    SurvivingInstance<musicScript>::claim(*this, instance);
}

}  // namespace ll

LL_REFLECT(musicScript) {
    r.field("ad", &musicScript::ad);
    r.field("instance", &musicScript::instance);
}
