/*
 * Pairs scene names with builder functions; the mode scenes take their names from modeInfo, so a
 * rename there carries over. Reordering the calls moves the scenes' positions.
 */
#include "game/scenes/Scenes.hpp"

#include "engine/core/SceneRegistry.hpp"
#include "game/core/GameMode.hpp"

namespace ll {

void registerScenes(SceneRegistry& scenes) {
    scenes.add("Startup", buildStartupScene);
    scenes.add("MainMenu", buildMainMenuScene);
    scenes.add("LevelSelection", buildLevelSelectionScene);
    scenes.add(modeInfo(GameMode::Free).scene, buildFreeModeScene);
    scenes.add(modeInfo(GameMode::Ladder).scene, buildLevel1Scene);
    scenes.add(modeInfo(GameMode::MegaRamp).scene, buildMegaRampModeScene);
}

}  // namespace ll
