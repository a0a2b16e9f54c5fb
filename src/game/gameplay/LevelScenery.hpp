#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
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

    // The track's drawn surfaces as seen from above, in a grid, to ask what lies under a point.
    class TopView {
      public:
        // From the pieces built under root, one child per piece in order; gates, pick-ups and
        // moving spans are left out, as nothing stands on them.
        TopView(const Object& root, const nlohmann::json& pieces);
        // The highest track surface within radius of p in the ground plane that lies below y,
        // leaving piece `skip` out; -1e9 when there is none.
        float highestBelow(glm::vec2 p, float radius, float y, int skip) const;
        // Whether any track surface comes within radius of p in the ground plane.
        bool touches(glm::vec2 p, float radius) const;
        // Whether p keeps `clearance` off the track plus `perMetre` for each metre the track
        // stands above `floor` there, at most `most` in all. By grid cells: errs on the far side.
        bool clearOf(glm::vec2 p, float clearance, float perMetre, float floor, float most) const;

      private:
        struct Triangle {
            glm::vec3 a, b, c;
            int piece;
        };
        struct Cell {
            std::vector<uint32_t> triangles;
            float top = -1e9f;
        };
        // f(corner, cell) for each filled cell within radius of p, until f returns true.
        template <class F>
        void cellsNear(glm::vec2 p, float radius, F&& f) const;
        template <class F>
        void near(glm::vec2 p, float radius, F&& f) const;
        std::vector<Triangle> triangles_;
        std::unordered_map<int64_t, Cell> cells_;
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
