/*
 * Reloads the current scene by index or opens the main menu; both put the time scale back to 1 so
 * the next scene does not start frozen.
 */
#include "game/gameplay/GameFailedScript.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"

namespace ll {

void GameFailedScript::RestartClicked() {
    runtime().loadScene(runtime().sceneIndex());
    runtime().setTimeScale(1.0f);
}

void GameFailedScript::HomeClicked() {
    runtime().setTimeScale(1.0f);
    runtime().loadScene("MainMenu");
}

}  // namespace ll

LL_REFLECT(GameFailedScript) {
    r.op("RestartClicked", &GameFailedScript::RestartClicked);
    r.op("HomeClicked", &GameFailedScript::HomeClicked);
}
