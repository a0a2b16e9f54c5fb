#include "game/scenes/Scenes.hpp"

#include "engine/core/SceneRegistry.hpp"

namespace ll {

void registerScenes(SceneRegistry& scenes) {
    scenes.add("Startup", buildStartupScene);
    scenes.add("MainMenu", buildMainMenuScene);
    scenes.add("LevelSelection", buildLevelSelectionScene);
    scenes.add("FreeMode", buildFreeModeScene);
    scenes.add("Level1", buildLevel1Scene);
    scenes.add("MegaRampMode", buildMegaRampModeScene);
}

}  // namespace ll
