#include "game/scenes/GameplayHud.hpp"
#include "game/scenes/Scenes.hpp"

namespace ll {

// Free driving: the free track through a level handler of its own, so resets and obstacles work.
void buildFreeModeScene(Runtime& rt) {
    GameplayHud::buildScene(rt, GameplayHud::Kind::Free);
}

}  // namespace ll
