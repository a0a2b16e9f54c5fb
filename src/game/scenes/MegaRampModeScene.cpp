#include "game/scenes/GameplayHud.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

// One scene for the whole mega-ramp ladder; the level comes from "C_LevelMega".
void buildMegaRampModeScene(Runtime& rt) {
    GameplayHud::buildScene(rt, GameplayHud::Kind::MegaRamp);
}

}  // namespace ll
