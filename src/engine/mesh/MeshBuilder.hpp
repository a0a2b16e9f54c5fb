#pragma once
#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/mesh/Mesh.hpp"

namespace ll {

// Generators for the few shapes the game draws and collides with. Every mesh is in its object's
// own space (x right, y up, z forward), triangles counter-clockwise seen from outside, with
// normals and uvs. Track pieces are closed slabs so they draw from both sides.
class MeshBuilder {
  public:
    // Centred box.
    static std::shared_ptr<Mesh> box(glm::vec3 size);
    // Centred cylinder along axis (0 x, 1 y, 2 z).
    static std::shared_ptr<Mesh> cylinder(float radius, float length, int segments = 16, int axis = 1);
    static std::shared_ptr<Mesh> sphere(float radius, int segments = 16, int rings = 10);
    // Centred capsule along y; height is the total height.
    static std::shared_ptr<Mesh> capsule(float radius, float height, int segments = 16);
    // Wedge from z = 0 (height 0) to z = length (height), x centred, bottom at y = 0.
    static std::shared_ptr<Mesh> ramp(float width, float length, float height);
    // Vertical loop whose inside is the road: enters at the origin heading +z, climbs a circle of
    // the given radius and leaves heading +z again, moved sideways by lateralOffset so the exit
    // clears the entry. The helix is turned so its tangent at both ends is exactly +z, which lets
    // a vehicle that enters straight follow the road without steering. Road surface at y = 0 at
    // both ends, thickness below; guard rails along both edges, low at the ends.
    static std::shared_ptr<Mesh> loop(float radius, float width, float lateralOffset, float thickness = 0.5f,
                                      int segments = 96);
    // The loop's road centre line and surface normals, segments + 1 points from entry to exit.
    static void loopPath(float radius, float lateralOffset, int segments, std::vector<glm::vec3>& centre,
                         std::vector<glm::vec3>& normal);
    // Where the loop's exit ends (its road centre), for placing the road that follows.
    static glm::vec3 loopExit(float radius, float lateralOffset);
    // Curved ramp: flat at the origin heading +z, bending up along a circle of the given radius
    // to endAngleDeg (90 makes a quarter pipe, 25..45 a kicker at the end of a mega ramp).
    static std::shared_ptr<Mesh> curvedRamp(float width, float radius, float endAngleDeg,
                                            float thickness = 0.5f, int segments = 24);
    // A road slab along a path of centre points with their surface normals (same count, >= 2).
    static std::shared_ptr<Mesh> sweep(const std::vector<glm::vec3>& centre,
                                       const std::vector<glm::vec3>& normal, float width, float thickness);
    // The same with the path's own tangents, so the end faces stand square to the true heading
    // and a piece laid after it meets it edge to edge.
    static std::shared_ptr<Mesh> sweep(const std::vector<glm::vec3>& centre,
                                       const std::vector<glm::vec3>& normal,
                                       const std::vector<glm::vec3>& tangent, float width, float thickness);
    // A solid `width` wide (x centred) under a profile of (z, y) points rising along z, down to
    // y = bottom: take-offs and landings.
    static std::shared_ptr<Mesh> solidProfile(float width, const std::vector<glm::vec2>& profile,
                                              float bottom);
    // Appends src moved by offset into dst (for composite visuals).
    static void append(Mesh& dst, const Mesh& src, glm::vec3 offset = glm::vec3(0.0f));
    // Appends src placed by a full transform (turned, scaled), normals turned with it.
    static void append(Mesh& dst, const Mesh& src, const glm::mat4& transform);
    // Cone along y from a base of radius at y = 0 to a point at height (trees, flames).
    static std::shared_ptr<Mesh> cone(float radius, float height, int segments = 8);
    // Flat square of the given edge at y = 0, facing up, uvs in units of uvTile.
    static std::shared_ptr<Mesh> quad(float width, float length, float uvTile);
    // True when every edge (by position, to a millimetre) is run as often one way as the other:
    // closed solids wound consistently, whose back faces can never be seen and need not be drawn.
    static bool isClosed(const Mesh& m);
    // A position to the millimetre, so corners that meet match although their floats differ.
    using PointKey = std::array<long long, 3>;
    static PointKey pointKey(const glm::vec3& p) {
        return {std::llround(p.x * 1000.0), std::llround(p.y * 1000.0), std::llround(p.z * 1000.0)};
    }
};

}  // namespace ll
