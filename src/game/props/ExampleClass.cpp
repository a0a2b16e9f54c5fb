/*
 * Finds the mesh renderer once at start, then sets its texture offset each frame from total game
 * time: at 0.5, ten seconds give 5. Without a renderer nothing happens.
 */
#include "game/props/ExampleClass.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void ExampleClass::onStart() {
    rend = object().getComponent<MeshRenderer>();
}

void ExampleClass::onFrame() {
    MeshRenderer* r = rend.get();
    if (!r) return;
    const double t = runtime().time().time;
    r->setTextureOffset("_MainTex", {0.0f, static_cast<float>(t * scrollSpeed)});
}

}  // namespace ll

LL_REFLECT(ExampleClass) {
    r.field("scrollSpeed", &ExampleClass::scrollSpeed);
    r.field("rend", &ExampleClass::rend);
}
