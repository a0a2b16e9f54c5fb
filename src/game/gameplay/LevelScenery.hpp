#pragma once
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ll {

class Object;
struct LevelData;

// The world a level's track stands in: ground to the horizon, the sky's look, stilts under the
// track and sparse scenery kept clear of the track and its landings. Drawn only: nothing here has
// a collider, as nothing here can be reached from the road.
class LevelScenery {
  public:
    enum class Theme { Meadow, Desert, Dusk, City };
    // An area in the ground plane scenery keeps out of: a strip along a piece, turned by yaw.
    struct Footprint {
        glm::vec2 centre;
        float yawDeg, halfWidth, halfLength;
        // How far outside the strip p is, in metres (0 inside).
        float distance(glm::vec2 p) const;
    };

    // Theme of a level file ("levels/ladder/07.json"): themes follow each other along a ladder.
    static Theme themeFor(const std::string& file);
    // What the track covers, with the landings beyond ramps and kickers.
    static std::vector<Footprint> footprints(const nlohmann::json& pieces);
    // Places the world under root. Scenery comes in tiers that carry a minimum quality, so the
    // renderer thins it out on slow machines.
    static void build(Object& root, const LevelData& data);
};

}  // namespace ll
