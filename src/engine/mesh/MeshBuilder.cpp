/*
 * Builds triangle meshes for simple solids, ramps, roads and loops in their own space, joins
 * meshes, and tests whether one is closed. Most shapes are written through Writer, which keeps the
 * vertex arrays in step and turns each triangle to match its normals; the cone and the flat quad
 * fill the arrays themselves, so their index order matters. Round solids come from revolving a
 * list of rings, and roads from sweeping a slab along a centre line with surface normals. Faces
 * that meet at a hard edge have separate vertices, which is why the closure test matches points by
 * position and not by index.
 */
#include "engine/mesh/MeshBuilder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace ll {

namespace {

constexpr float kPi = 3.14159265358979f;
// Texture repeats once per this many units on track pieces and boxes.
constexpr float kUvScale = 4.0f;

// Appends to a mesh it holds by reference. Position, normal and uv are pushed together, so one
// index fits all three arrays; colors stays untouched.
struct Writer {
    Mesh& m;
    uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back(uv);
        return static_cast<uint32_t>(m.positions.size() - 1);
    }
    // Orients the triangle so its winding agrees with the vertex normals.
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        glm::vec3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
        // Callers may list corners in either direction, but the normals must be right: a wrong one
        // flips the face as well as its shading. A triangle without area gives 0 and keeps its
        // order.
        glm::vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
        if (glm::dot(glm::cross(pb - pa, pc - pa), n) < 0.0f) std::swap(b, c);
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    // Flat quad a-b-c-d (in order around it) facing n.
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n, glm::vec2 uvSize = {1, 1}) {
        // Four new vertices per quad keep its normal apart from its neighbours'. uvSize is the
        // number of texture repeats along a-b and along a-d.
        uint32_t ia = vertex(a, n, {0, 0}), ib = vertex(b, n, {uvSize.x, 0});
        uint32_t ic = vertex(c, n, {uvSize.x, uvSize.y}), id = vertex(d, n, {0, uvSize.y});
        tri(ia, ib, ic);
        tri(ia, ic, id);
    }
};

// Both cases are pure rotations, not mirrors, so positions and normals can go through the same
// function and still agree. An axis other than 0 or 2 leaves the shape along y.
glm::vec3 toAxis(glm::vec3 v, int axis) {
    if (axis == 0) return {v.y, -v.x, v.z};  // y onto x, by a quarter turn about z
    if (axis == 2) return {v.x, -v.z, v.y};  // y onto z, by a quarter turn about x
    return v;
}

// Rings of a surface of revolution about y: each ring a (radius, y) pair with its normal's
// (radial, y) components. Used by cylinder caps' sides, spheres and capsules.
void revolve(Writer& w, const std::vector<glm::vec4>& rings, int segments, int axis) {
    uint32_t base = static_cast<uint32_t>(w.m.positions.size());
    for (size_t r = 0; r < rings.size(); ++r) {
        // The seam column is written twice, at u = 0 and at u = 1, so the texture does not run
        // backwards across the last segment. With 12 segments a ring has 13 vertices.
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float ca = std::cos(a), sa = std::sin(a);
            glm::vec3 p{rings[r].x * sa, rings[r].y, rings[r].x * ca};
            glm::vec3 n = glm::normalize(glm::vec3{rings[r].z * sa, rings[r].w, rings[r].z * ca});
            w.vertex(toAxis(p, axis), toAxis(n, axis),
                     {static_cast<float>(s) / static_cast<float>(segments),
                      static_cast<float>(r) / static_cast<float>(rings.size() - 1)});
        }
    }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r + 1 < rings.size(); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // a and b are neighbours on this ring, c and d the points beside them on the next.
            // With 12 segments, stride is 13 and c is a + 13.
            uint32_t a = base + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            // Skip degenerate triangles at the poles.
            if (rings[r].x > 0.0f) w.tri(a, b, d);
            if (rings[r + 1].x > 0.0f) w.tri(a, d, c);
        }
}

// A flat cap at height y, facing up or down its axis by the sign of ny. The rim uses the same
// angles as revolve, so it meets a side wall of equal radius, but has its own vertices so the edge
// shades sharply.
void disc(Writer& w, float radius, float y, float ny, int segments, int axis) {
    uint32_t centre = w.vertex(toAxis({0, y, 0}, axis), toAxis({0, ny, 0}, axis), {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(w.m.positions.size());
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        w.vertex(toAxis({radius * std::sin(a), y, radius * std::cos(a)}, axis), toAxis({0, ny, 0}, axis),
                 {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) w.tri(centre, first + s, first + s + 1);
}

}  // namespace

std::shared_ptr<Mesh> MeshBuilder::box(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    Writer w{*m};
    glm::vec3 h = size * 0.5f;
    // Each pair follows the order of the quad's corners: first the extent along a-b, then along
    // b-c. A box 8 wide and 4 high shows the texture twice across and once up on its z faces.
    glm::vec2 uvX{size.z / kUvScale, size.y / kUvScale}, uvY{size.x / kUvScale, size.z / kUvScale},
        uvZ{size.x / kUvScale, size.y / kUvScale};
    w.quad({h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {1, 0, 0}, uvX);
    w.quad({-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {-1, 0, 0}, uvX);
    w.quad({-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 1, 0}, uvY);
    w.quad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {0, -1, 0}, uvY);
    w.quad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1}, uvZ);
    w.quad({h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {0, 0, -1}, uvZ);
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::cylinder(float radius, float length, int segments, int axis) {
    auto m = std::make_shared<Mesh>();
    Writer w{*m};
    segments = std::max(segments, 3);
    float h = length * 0.5f;
    // Two rings with purely radial normals make the side; length is centred on the origin along
    // the chosen axis.
    revolve(w, {{radius, -h, 1, 0}, {radius, h, 1, 0}}, segments, axis);
    disc(w, radius, h, 1, segments, axis);
    disc(w, radius, -h, -1, segments, axis);
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    Writer w{*m};
    // With a single band both rings would be poles, and revolve would write no triangles at all.
    rings = std::max(rings, 2);
    std::vector<glm::vec4> rs;
    for (int i = 0; i <= rings; ++i) {
        // Latitude from the south pole to the north: 4 rings give -90, -45, 0, 45 and 90 degrees,
        // five entries in all.
        float a = kPi * static_cast<float>(i) / static_cast<float>(rings) - kPi * 0.5f;
        rs.push_back({radius * std::cos(a), radius * std::sin(a), std::cos(a), std::sin(a)});
    }
    // The cosine of a rounded quarter turn is not exactly 0. revolve tests the radius against 0 to
    // leave out the collapsed triangles, and an exact 0 also brings the whole pole ring to one
    // point.
    rs.front().x = 0;
    rs.back().x = 0;
    revolve(w, rs, std::max(segments, 3), 1);
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::capsule(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    Writer w{*m};
    // height includes both round ends: radius 0.5 and height 2 put the cap centres at -0.5 and 0.5
    // and the tips at -1 and 1. A height below twice the radius gives a plain sphere of that
    // radius.
    float half = std::max(0.0f, height * 0.5f - radius);
    std::vector<glm::vec4> rs;
    const int cap = 6;
    for (int i = 0; i <= cap; ++i) {
        float a = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(i) / cap;
        rs.push_back({radius * std::cos(a), -half + radius * std::sin(a), std::cos(a), std::sin(a)});
    }
    // This repeats the equator that ended the lower cap, now at +half. The band between the two
    // equal rings is the straight wall, so no separate cylinder is needed.
    for (int i = 0; i <= cap; ++i) {
        float a = kPi * 0.5f * static_cast<float>(i) / cap;
        rs.push_back({radius * std::cos(a), half + radius * std::sin(a), std::cos(a), std::sin(a)});
    }
    rs.front().x = 0;
    rs.back().x = 0;
    revolve(w, rs, std::max(segments, 3), 1);
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::ramp(float width, float length, float height) {
    auto m = std::make_shared<Mesh>();
    Writer w{*m};
    float hw = width * 0.5f;
    // At right angles to the slope's direction (0, height, length). Length 4 and height 3 give the
    // normal (0, 0.8, -0.6) and a slope length of 5.
    glm::vec3 slopeN = glm::normalize(glm::vec3(0, length, -height));
    float slopeLen = std::sqrt(length * length + height * height);
    w.quad({-hw, 0, 0}, {hw, 0, 0}, {hw, height, length}, {-hw, height, length}, slopeN,
           {width / kUvScale, slopeLen / kUvScale});
    w.quad({-hw, 0, 0}, {hw, 0, 0}, {hw, 0, length}, {-hw, 0, length}, {0, -1, 0},
           {width / kUvScale, length / kUvScale});
    w.quad({-hw, 0, length}, {hw, 0, length}, {hw, height, length}, {-hw, height, length}, {0, 0, 1},
           {width / kUvScale, height / kUvScale});
    // Both triangular sides list their corners in the same order; tri turns one of them round from
    // its normal.
    for (float x : {-hw, hw}) {
        glm::vec3 n{x > 0 ? 1.0f : -1.0f, 0, 0};
        uint32_t a = w.vertex({x, 0, 0}, n, {0, 0});
        uint32_t b = w.vertex({x, 0, length}, n, {length / kUvScale, 0});
        uint32_t c = w.vertex({x, height, length}, n, {length / kUvScale, height / kUvScale});
        w.tri(a, b, c);
    }
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::sweep(const std::vector<glm::vec3>& centre,
                                         const std::vector<glm::vec3>& normal, float width, float thickness) {
    const size_t n = std::min(centre.size(), normal.size());
    std::vector<glm::vec3> tangent(n);
    // Each tangent spans the neighbours on both sides, and the two ends use their single
    // neighbour. A lone point is left out because its zero difference cannot be normalised; the
    // overload called below then returns an empty mesh.
    for (size_t i = 0; i < n && n >= 2; ++i)
        tangent[i] = glm::normalize(centre[std::min(i + 1, n - 1)] - centre[i > 0 ? i - 1 : 0]);
    return sweep(centre, normal, tangent, width, thickness);
}

// Sweeps a rectangular section along the line. centre runs down the middle of the top surface, and
// the slab hangs below it by thickness, against the normal. Extra entries in the longer arrays are
// ignored, and fewer than two samples give an empty mesh, not null.
std::shared_ptr<Mesh> MeshBuilder::sweep(const std::vector<glm::vec3>& centre,
                                         const std::vector<glm::vec3>& normal,
                                         const std::vector<glm::vec3>& tangent, float width,
                                         float thickness) {
    auto m = std::make_shared<Mesh>();
    size_t n = std::min({centre.size(), normal.size(), tangent.size()});
    if (n < 2) return m;
    Writer w{*m};
    float hw = width * 0.5f;
    std::vector<glm::vec3> lateral(n);
    std::vector<float> along(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        // With the normal up and the tangent along +z this points to +x. A tangent parallel to its
        // normal would leave nothing to normalise.
        lateral[i] = glm::normalize(glm::cross(normal[i], tangent[i]));
        // Running length, so the texture keeps its scale where samples are unevenly spaced.
        if (i > 0) along[i] = along[i - 1] + glm::length(centre[i] - centre[i - 1]);
    }
    // One strip per long face, with its own vertices so edges stay sharp.
    auto strip = [&](auto corner, auto faceNormal, float uSpan) {
        uint32_t base = static_cast<uint32_t>(m->positions.size());
        for (size_t i = 0; i < n; ++i) {
            glm::vec3 nn = faceNormal(i);
            w.vertex(corner(i, 0), nn, {0, along[i] / kUvScale});
            w.vertex(corner(i, 1), nn, {uSpan / kUvScale, along[i] / kUvScale});
        }
        // Each sample has two vertices, so a and a + 1 lie on this sample and a + 2 and a + 3 on
        // the next.
        for (uint32_t i = 0; i + 1 < n; ++i) {
            uint32_t a = base + 2 * i;
            w.tri(a, a + 1, a + 3);
            w.tri(a, a + 3, a + 2);
        }
    };
    auto top = [&](size_t i, int s) { return centre[i] + lateral[i] * (s ? hw : -hw); };
    auto bottom = [&](size_t i, int s) { return top(i, s) - normal[i] * thickness; };
    strip(
        top, [&](size_t i) { return normal[i]; }, width);
    strip(
        bottom, [&](size_t i) { return -normal[i]; }, width);
    strip([&](size_t i, int s) { return s ? top(i, 1) : bottom(i, 1); }, [&](size_t i) { return lateral[i]; },
          thickness);
    strip([&](size_t i, int s) { return s ? top(i, 0) : bottom(i, 0); },
          [&](size_t i) { return -lateral[i]; }, thickness);
    // End caps, facing back at the start and forward at the finish. Their corners come from the
    // same lambdas as the strips, so the points coincide exactly.
    for (size_t i : {size_t{0}, n - 1}) {
        glm::vec3 cn = i == 0 ? -tangent[0] : tangent[n - 1];
        w.quad(top(i, 0), top(i, 1), bottom(i, 1), bottom(i, 0), cn);
    }
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::solidProfile(float width, const std::vector<glm::vec2>& profile,
                                                float bottom) {
    auto m = std::make_shared<Mesh>();
    const size_t n = profile.size();
    if (n < 2) return m;
    Writer w{*m};
    const float hw = width * 0.5f;
    // A profile point is a (z, y) pair, extruded across x. Points should run toward +z, since the
    // surface normals below face up only when z grows.
    auto at = [&](size_t i, float x) { return glm::vec3(x, profile[i].y, profile[i].x); };
    float along = 0.0f;
    // The surface, one quad per step with its own normal so each face is flat.
    for (size_t i = 0; i + 1 < n; ++i) {
        const glm::vec2 d = profile[i + 1] - profile[i];
        const float len = glm::length(d);
        // The step turned by a quarter: a step of 4 along and 3 up gives (0, 0.8, -0.6), and a
        // vertical rise faces -z. Two equal points in a row have no direction to normalise.
        const glm::vec3 nn = glm::normalize(glm::vec3(0, d.x, -d.y));
        const uint32_t a = w.vertex(at(i, -hw), nn, {0, along / kUvScale});
        const uint32_t b = w.vertex(at(i, hw), nn, {width / kUvScale, along / kUvScale});
        // Advances between the two vertex pairs, so this step ends at the v where the next one
        // starts.
        along += len;
        const uint32_t c = w.vertex(at(i + 1, hw), nn, {width / kUvScale, along / kUvScale});
        const uint32_t e = w.vertex(at(i + 1, -hw), nn, {0, along / kUvScale});
        w.tri(a, b, c);
        w.tri(a, c, e);
    }
    const float z0 = profile.front().x, z1 = profile.back().x;
    w.quad({-hw, bottom, z0}, {hw, bottom, z0}, {hw, bottom, z1}, {-hw, bottom, z1}, {0, -1, 0},
           {width / kUvScale, (z1 - z0) / kUvScale});
    for (size_t end : {size_t{0}, n - 1}) {
        // An end that already meets the bottom has no wall to draw.
        if (profile[end].y <= bottom) continue;
        const float z = profile[end].x;
        w.quad({-hw, bottom, z}, {hw, bottom, z}, {hw, profile[end].y, z}, {-hw, profile[end].y, z},
               {0, 0, end == 0 ? -1.0f : 1.0f});
    }
    // Both sides: a fan of strips from the bottom up to the profile.
    for (float x : {-hw, hw}) {
        const glm::vec3 nn{x > 0 ? 1.0f : -1.0f, 0, 0};
        for (size_t i = 0; i + 1 < n; ++i)
            w.quad({x, bottom, profile[i].x}, {x, bottom, profile[i + 1].x}, at(i + 1, x), at(i, x), nn);
    }
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::loop(float radius, float width, float lateralOffset, float thickness,
                                        int segments) {
    // The same lower limit as in loopPath, because the angles worked out below must match the
    // points it returns.
    segments = std::max(segments, 8);
    std::vector<glm::vec3> centre, normal;
    loopPath(radius, lateralOffset, segments, centre, normal);
    auto m = sweep(centre, normal, width, thickness);
    // Guard rails on both edges keep a car that drifts or steers on the way round from sliding
    // off the side. They rise from nothing over the first and last stretch, where the road is
    // nearly flat, so a car entering off-centre meets a slope and not a wall end.
    const float railHeight = 1.5f, railThick = 0.4f, hw = width * 0.5f;
    const float taper = 0.45f;  // radians of the circle over which a rail grows to full height
    Writer w{*m};
    const size_t n = centre.size();
    std::vector<glm::vec3> lateral(n);
    std::vector<float> height(n), along(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        // Uses the same tangent formula as sweep, so lateral points exactly across the road and
        // the rails stay on its edges.
        glm::vec3 t = glm::normalize(centre[std::min(i + 1, n - 1)] - centre[i > 0 ? i - 1 : 0]);
        lateral[i] = glm::normalize(glm::cross(normal[i], t));
        float th = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float e = std::clamp(std::min(th, 2.0f * kPi - th) / taper, 0.0f, 1.0f);
        // Smooth start and finish without a kink: at 0.225 radians e is 0.5 and the rail stands at
        // 0.75, half its height.
        height[i] = railHeight * e * e * (3.0f - 2.0f * e);
        if (i > 0) along[i] = along[i - 1] + glm::length(centre[i] - centre[i - 1]);
    }
    for (float side : {-1.0f, 1.0f}) {
        // Corners of a ring's rail section: outer foot, outer top, inner top, inner foot. The feet
        // sink into the slab so the rail and the road share no edge a wheel ray could slip through.
        auto corner = [&](size_t i, int c) {
            float off = c == 0 || c == 1 ? hw : hw - railThick;
            float up = c == 1 || c == 2 ? height[i] : -thickness * 0.5f;
            return centre[i] + lateral[i] * (side * off) + normal[i] * up;
        };
        // One long face between two section corners. There is none between the two feet, since
        // that side lies inside the slab.
        auto face = [&](int c0, int c1, auto faceNormal) {
            uint32_t base = static_cast<uint32_t>(m->positions.size());
            for (size_t i = 0; i < n; ++i) {
                glm::vec3 fn = faceNormal(i);
                w.vertex(corner(i, c0), fn, {0, along[i] / kUvScale});
                w.vertex(corner(i, c1), fn, {railHeight / kUvScale, along[i] / kUvScale});
            }
            for (uint32_t i = 0; i + 1 < n; ++i) {
                uint32_t a = base + 2 * i;
                if (height[i] <= 0.0f && height[i + 1] <= 0.0f) continue;  // no rail here yet
                w.tri(a, a + 1, a + 3);
                w.tri(a, a + 3, a + 2);
            }
        };
        face(0, 1, [&](size_t i) { return lateral[i] * side; });   // outside
        face(2, 3, [&](size_t i) { return -lateral[i] * side; });  // facing the road
        face(1, 2, [&](size_t i) { return normal[i]; });           // top
    }
    return m;
}

// One turn of a helix that starts at the origin on the floor, climbs to twice the radius and comes
// down shifted sideways. Normals point in toward the axis, so they face down at the top. Both
// outputs are cleared first and get segments + 1 entries.
void MeshBuilder::loopPath(float radius, float lateralOffset, int segments, std::vector<glm::vec3>& centre,
                           std::vector<glm::vec3>& normal) {
    segments = std::max(segments, 8);
    // Sideways drift per radian, which adds up to lateralOffset over the full turn.
    float k = lateralOffset / (2.0f * kPi);
    float len = std::sqrt(k * k + radius * radius);
    // With k = 3 and radius 4, len is 5, sb is -0.6 and cb is 0.8; the starting tangent (3, 0, 4)
    // becomes (0, 0, 5). The tangent is the same after a full turn, so one yaw straightens both
    // ends.
    float sb = -k / len, cb = radius / len;  // yaw that turns the end tangents onto +z
    auto yaw = [&](glm::vec3 v) { return glm::vec3(v.x * cb + v.z * sb, v.y, -v.x * sb + v.z * cb); };
    centre.clear();
    normal.clear();
    for (int i = 0; i <= segments; ++i) {
        float th = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        centre.push_back(yaw({k * th, radius * (1.0f - std::cos(th)), radius * std::sin(th)}));
        normal.push_back(yaw({0.0f, std::cos(th), -std::sin(th)}));
    }
    centre.back().y = 0.0f;  // exact floor contact at the exit
}

// The last point of loopPath without building the path: (lateralOffset, 0, 0) put through the same
// yaw. The two must change together, or what is placed at the exit no longer meets the road.
glm::vec3 MeshBuilder::loopExit(float radius, float lateralOffset) {
    float k = lateralOffset / (2.0f * kPi);
    float len = std::sqrt(k * k + radius * radius);
    return {lateralOffset * radius / len, 0.0f, lateralOffset * k / len};
}

std::shared_ptr<Mesh> MeshBuilder::curvedRamp(float width, float radius, float endAngleDeg, float thickness,
                                              int segments) {
    segments = std::max(segments, 2);
    float end = glm::radians(endAngleDeg);
    std::vector<glm::vec3> centre, normal;
    for (int i = 0; i <= segments; ++i) {
        float a = end * static_cast<float>(i) / static_cast<float>(segments);
        // An arc about a centre straight above the start, so the ramp leaves the floor level and
        // steepens. Radius 10 and 60 degrees end at y = 5, z = 8.66. The angle must not be 0, or
        // all points coincide.
        centre.push_back({0.0f, radius * (1.0f - std::cos(a)), radius * std::sin(a)});
        normal.push_back({0.0f, std::cos(a), -std::sin(a)});
    }
    return sweep(centre, normal, width, thickness);
}

// base is taken before the first push, so src's indices land on its own copies. src must be a
// different mesh from dst, because the loops push into dst while reading src. Colours are not
// carried over.
void MeshBuilder::append(Mesh& dst, const Mesh& src, glm::vec3 offset) {
    uint32_t base = static_cast<uint32_t>(dst.positions.size());
    for (auto& p : src.positions) dst.positions.push_back(p + offset);
    dst.normals.insert(dst.normals.end(), src.normals.begin(), src.normals.end());
    dst.uvs.insert(dst.uvs.end(), src.uvs.begin(), src.uvs.end());
    for (auto i : src.indices) dst.indices.push_back(base + i);
}

void MeshBuilder::append(Mesh& dst, const Mesh& src, const glm::mat4& transform) {
    uint32_t base = static_cast<uint32_t>(dst.positions.size());
    // The inverse transpose keeps normals at right angles to their faces under uneven scale; the
    // transform must be invertible. Stretching x by 2 turns a 45 degree normal into (0.447, 0.894,
    // 0), not toward x.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (auto& p : src.positions) dst.positions.push_back(glm::vec3(transform * glm::vec4(p, 1.0f)));
    for (auto& n : src.normals) dst.normals.push_back(glm::normalize(nm * n));
    dst.uvs.insert(dst.uvs.end(), src.uvs.begin(), src.uvs.end());
    // A mirroring transform flips the winding; keep triangles counter-clockwise from outside.
    const bool flip = glm::determinant(glm::mat3(transform)) < 0.0f;
    // Scaling x by -1 makes the determinant negative and writes 0, 1, 2 as 0, 2, 1. An incomplete
    // triple at the end is dropped.
    for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
        dst.indices.push_back(base + src.indices[i]);
        dst.indices.push_back(base + src.indices[i + (flip ? 2 : 1)]);
        dst.indices.push_back(base + src.indices[i + (flip ? 1 : 2)]);
    }
}

std::shared_ptr<Mesh> MeshBuilder::cone(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    // Upward share of the side normal: radius 1 and height 2 give 0.5, at right angles to the
    // side. height must not be 0, and segments is used as given, so a solid needs at least 3.
    const float slope = radius / height;
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        const float am = 0.5f * (a0 + a1);
        auto base = static_cast<uint32_t>(m->positions.size());
        // Side: one flat-shaded face per segment reads well at a distance.
        glm::vec3 n = glm::normalize(glm::vec3(std::sin(am), slope, std::cos(am)));
        m->positions.insert(m->positions.end(), {glm::vec3(std::sin(a0) * radius, 0, std::cos(a0) * radius),
                                                 glm::vec3(std::sin(a1) * radius, 0, std::cos(a1) * radius),
                                                 glm::vec3(0, height, 0)});
        m->normals.insert(m->normals.end(), {n, n, n});
        m->uvs.insert(m->uvs.end(), {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0.5f, 1)});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
        // Base.
        base = static_cast<uint32_t>(m->positions.size());
        // a1 stands before a0 so that the triangle faces down; these indices do not pass through
        // tri, which would otherwise settle the winding.
        m->positions.insert(m->positions.end(),
                            {glm::vec3(0), glm::vec3(std::sin(a1) * radius, 0, std::cos(a1) * radius),
                             glm::vec3(std::sin(a0) * radius, 0, std::cos(a0) * radius)});
        m->normals.insert(m->normals.end(), 3, glm::vec3(0, -1, 0));
        m->uvs.insert(m->uvs.end(), {glm::vec2(0.5f), glm::vec2(1, 0), glm::vec2(0, 0)});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
    }
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::quad(float width, float length, float uvTile) {
    auto m = std::make_shared<Mesh>();
    const float x = width * 0.5f, z = length * 0.5f;
    m->positions = {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}};
    m->normals.assign(4, glm::vec3(0, 1, 0));
    // uvTile is the length of one repeat: a width of 10 with uvTile 2.5 repeats the texture 4
    // times.
    const float u = width / uvTile, v = length / uvTile;
    m->uvs = {{0, 0}, {u, 0}, {u, v}, {0, v}};
    // Wound to face up, in line with the normals; there is no underside.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

// A mesh counts as closed when each edge is run equally often in both directions, as happens when
// neighbouring triangles share it with matching winding. Edges are matched by the keys of their
// end points, so duplicated vertices at hard edges and texture seams do not count as gaps. An
// empty mesh, an incomplete triple or an index out of range gives false.
bool MeshBuilder::isClosed(const Mesh& m) {
    using Key = PointKey;
    auto key = [&](uint32_t i) { return pointKey(m.positions[i]); };
    struct EdgeHash {
        size_t operator()(const std::pair<Key, Key>& e) const {
            size_t h = 1469598103934665603ull;
            for (const Key* k : {&e.first, &e.second})
                for (long long v : *k) h = (h ^ static_cast<size_t>(v)) * 1099511628211ull;
            return h;
        }
    };
    // Per undirected edge: times run low-to-high minus times run high-to-low.
    std::unordered_map<std::pair<Key, Key>, int, EdgeHash> balance;
    const size_t n = m.positions.size();
    if (m.indices.size() < 3 || m.indices.size() % 3 != 0) return false;
    // The facing test needs a normal for each position; without them only the edges are judged.
    const bool normals = m.normals.size() >= n;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        // A part turned inside out is closed too, but its far side is the one that would show.
        const uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        if (i0 >= n || i1 >= n || i2 >= n) return false;
        const glm::vec3 face =
            glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
        if (normals && glm::dot(face, m.normals[i0] + m.normals[i1] + m.normals[i2]) < 0.0f) return false;
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = m.indices[t + static_cast<size_t>(e)],
                           b = m.indices[t + static_cast<size_t>((e + 1) % 3)];
            Key ka = key(a), kb = key(b);
            if (ka == kb) continue;  // a collapsed corner of a degenerate triangle
            // The smaller key goes first, so both directions share one entry. One triangle running
            // p to q adds 1 and its neighbour running q to p takes it away; an edge with no
            // neighbour stays at 1 or -1.
            if (ka < kb)
                ++balance[{ka, kb}];
            else
                --balance[{kb, ka}];
        }
    }
    for (const auto& [edge, runs] : balance)
        if (runs != 0) return false;
    return true;
}

}  // namespace ll
