#pragma once

namespace ll {

class Runtime;

// The three gameplay scenes share one set of parts: the controller with its result screens, the
// spawner with the vehicle templates, the level handler with the ladder's level templates, the
// camera with the driving rig, and the HUD. Each scene layout names its ladder; the rest is here.
class GameplayHud {
  public:
    enum class Kind { Free, Ladder, MegaRamp };
    static void buildScene(Runtime& rt, Kind kind);
};

}  // namespace ll
