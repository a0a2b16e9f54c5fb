#include "game/scenes/GameplayHud.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

// One scene for the whole levels ladder; the level comes from "C_Level".
void buildLevel1Scene(Runtime& rt) {
    GameplayHud::buildScene(rt, GameplayHud::Kind::Ladder);
}

}  // namespace ll
