#pragma once

namespace ll {

class Runtime;
class SceneRegistry;

// The six scenes in build order; position 0 is the start-up scene.
void registerScenes(SceneRegistry& scenes);

void buildStartupScene(Runtime& rt);
void buildMainMenuScene(Runtime& rt);
void buildLevelSelectionScene(Runtime& rt);
void buildFreeModeScene(Runtime& rt);
void buildLevel1Scene(Runtime& rt);
void buildMegaRampModeScene(Runtime& rt);

}  // namespace ll
