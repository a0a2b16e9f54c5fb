#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "game/gameplay/LevelLoader.hpp"

namespace ll {

// The line a driver follows through a level, worked out from its pieces (their own centre lines
// come from TrackPath): from the start point,
// along each piece and on to the one its end leads to (across gaps too), to the finish. Pieces
// may face any heading. The autopilot drives it; the content check uses it to see that the gates
// stand on the way in order.
class TrackRoute {
  public:
    struct Point {
        glm::vec3 at{0.0f};      // middle of the surface (over a gap: the straight line across)
        float heading = 0.0f;    // radians about +Y; 0 is +Z, positive turns toward +X
        float halfWidth = 0.0f;  // of the surface here
        float s = 0.0f;          // distance from the start along the path
        int piece = -1;          // index into the level's pieces; -1 over a gap
        int loop = -1;           // index into loops() while going round one
        bool kicker = false;     // a take-off: ramp, mega ramp kicker, jump
        bool moving = false;     // a piece with a mover (a bridge or a moving platform)
        glm::vec3 forward() const { return {std::sin(heading), 0.0f, std::cos(heading)}; }
        glm::vec3 right() const { return {std::cos(heading), 0.0f, -std::sin(heading)}; }
    };
    struct Loop {
        glm::vec3 entry{0.0f}, exit{0.0f};
        float heading = 0.0f, radius = 8.0f, width = 8.0f;
        float side = 1.0f;  // +1: leaves to the right of its heading
        int piece = -1;
    };
    struct Gate {
        int piece = -1;
        bool finish = false;
        float s = -1.0f;  // where the path passes it; -1: it does not
    };

    static TrackRoute build(const LevelData& level);

    const std::vector<Point>& points() const { return points_; }
    const std::vector<Loop>& loops() const { return loops_; }
    const std::vector<Gate>& gates() const { return gates_; }
    bool empty() const { return points_.size() < 2; }
    float length() const { return points_.empty() ? 0.0f : points_.back().s; }
    // Where the path passes the finish gate; -1 when it never does.
    float finishS() const;

    // The point at distance s (clamped), between the stored points.
    Point at(float s) const;
    // at(s).at alone, for the drivers' many looks ahead.
    glm::vec3 positionAt(float s) const;
    // The index of the point nearest p. With a hint it looks near the hint first (the way on from
    // where the driver was), and everywhere when nothing near is close enough.
    int nearest(glm::vec3 p, int hint = -1) const;
    // The curvature (1/radius of the turn) around s, over a few metres. A caller that looks only
    // at bends from `floor` up gets 0 for one surely under half of it, without the arc tangents.
    float curvature(float s, float floor = 0.0f) const;

  private:
    // The index of the first point at or past s, for s inside the path.
    size_t after(float s) const;
    std::vector<Point> points_;
    std::vector<Loop> loops_;
    std::vector<Gate> gates_;
};

}  // namespace ll
