#pragma once
#include <string>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

class Runtime;

// Sits on the root of every level template: what the level file says beyond its pieces.
class LevelInfo : public ComponentOf<LevelInfo> {
  public:
    LL_CLASS(LevelInfo)
    std::string levelName;
    std::string file;
    int reward = 0;
    float timeLimit = 0.0f;     // seconds; 0: no time bar
    float fallHeight = -30.0f;  // below this the vehicle has left the track
    float ceiling = 1e9f;       // above this a plane is sent back down
    std::string objective;
    // The level built in the running scene, if any.
    static LevelInfo* current(Runtime& rt);
};

}  // namespace ll
