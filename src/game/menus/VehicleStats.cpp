#include "game/menus/VehicleStats.hpp"

#include <algorithm>
#include <cmath>

namespace ll {

VehicleStats VehicleStats::of(const VehicleSpec& v) {
    auto unit = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    VehicleStats s;
    s.speed = unit(v.topSpeed / kFullSpeed);
    s.acceleration = v.mass > 0 ? unit(v.engineForce / v.mass / kFullAcceleration) : 0.0f;
    // Length and height in metres plus mass in tonnes: a 2 m bike reads about 0.9, an 11 m coach 0.14.
    const float bulk = v.size.z + v.size.y + v.mass / 1000.0f;
    s.handling = bulk > 0 ? unit(3.0f / bulk) : 0.0f;
    s.radius = 0.5f * std::hypot(v.size.x, v.size.z);
    return s;
}

}  // namespace ll
