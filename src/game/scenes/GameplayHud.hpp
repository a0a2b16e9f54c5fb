#pragma once
#include "game/core/GameMode.hpp"

namespace ll {

class Runtime;

// The three gameplay scenes share one set of parts: the controller with its result screens, the
// spawner with the vehicle templates, the level handler with the ladder's level templates, the
// camera with the driving rig, and the HUD. Each scene layout names its ladder; the rest is here.
class GameplayHud {
  public:
    using Kind = GameMode;
    static void buildScene(Runtime& rt, Kind kind);
};

}  // namespace ll
