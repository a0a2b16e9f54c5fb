/*
 * Start-up queues a delayed call by name, and that call loads the menu scene.
 */
#include "game/core/SplashScript.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void SplashScript::onStart() {
    invoke("LoadNext", 2.0f);
}

void SplashScript::LoadNext() {
    runtime().loadScene("MainMenu");
}

}  // namespace ll

LL_REFLECT(SplashScript) {
    // Keep this name equal to the string onStart passes to invoke.
    r.op("LoadNext", &SplashScript::LoadNext);
}
