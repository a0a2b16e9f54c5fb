/*
 * Dresses a built level with a sky, a wide ground plane, columns under the track and scattered
 * trees, rocks, cacti and buildings. The level's file name picks a theme and seeds the random
 * numbers. The piece list gives flat strips that stand for the track, while the meshes already
 * built from it are indexed by ground cell. Both views decide where a column or a piece of scenery
 * may stand. What is accepted is merged into buckets, and at the end each bucket becomes one child
 * object of the root.
 */
#include "game/gameplay/LevelScenery.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/mesh/SkyLook.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/TrackPath.hpp"

namespace ll {

using nlohmann::json;

namespace {

constexpr float kPi = 3.14159265358979f;

// The contains() test must come first: operator[] on a const json with a missing key is undefined
// behaviour. A value that is there but is no number throws, so this relies on pieces that were
// checked before.
float num(const json& j, const char* key, float def) {
    return j.contains(key) ? j[key].get<float>() : def;
}
glm::vec3 v3(const json& j, const char* key, glm::vec3 def) {
    if (!j.contains(key)) return def;
    return {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>()};
}
// Yaw in degrees. A "rotation" wins over a "heading", and of its three angles just the middle one
// counts, since the plan view has no use for pitch and roll.
float yawOf(const json& p) {
    return p.contains("rotation") ? p["rotation"][1].get<float>() : num(p, "heading", 0);
}

// Same numbers for the same level every time, so screenshots and runs stay comparable.
struct Rng {
    // Xorshift state. It must not be 0, because shifts and xors of 0 give 0 for ever.
    uint32_t s;
    // Takes the low 24 bits, which a float holds exactly, over 2^24. The result runs from 0 up to
    // 0xffffff / 0x1000000, about 0.99999994, and so never reaches 1.
    float next() {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        return static_cast<float>(s & 0xffffff) / static_cast<float>(0x1000000);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// The values index ThemeLook::colours and are part of the bucket key. A new material goes before
// MaterialCount and needs a colour at the same place in each row of lookOf().
enum Material { Trunk, Leaves, Leaves2, Rock, Cactus, Concrete, Wall, Wall2, Roof, MaterialCount };

// Filled by position in lookOf(), so the order of the fields here is the order of the numbers
// there; swapping two fields of the same type would compile and quietly change the look.
struct ThemeLook {
    glm::vec3 ground, horizon, zenith, sunDir, sunColour, skyAmbient, groundAmbient, cloud;
    float clouds;
    glm::vec4 colours[MaterialCount];
    float trees, rocks, cacti, buildings;  // shares of the scenery
};

// The theme's enum value is the row number, without a range check, so rows and enumerators must
// keep the same order. The table is static, which keeps the returned reference valid after the
// call.
const ThemeLook& lookOf(LevelScenery::Theme t) {
    static const ThemeLook looks[] = {
        // Meadow: green hills, a high sun, fair-weather clouds.
        {{0.36f, 0.56f, 0.27f},
         {0.72f, 0.83f, 0.93f},
         {0.22f, 0.45f, 0.82f},
         {0.35f, 0.85f, 0.4f},
         {0.88f, 0.84f, 0.74f},
         {0.42f, 0.48f, 0.58f},
         {0.3f, 0.3f, 0.22f},
         {1, 1, 1},
         0.45f,
         {{0.42f, 0.28f, 0.16f, 1},
          {0.2f, 0.5f, 0.18f, 1},
          {0.3f, 0.58f, 0.2f, 1},
          {0.52f, 0.52f, 0.5f, 1},
          {0.3f, 0.55f, 0.25f, 1},
          {0.66f, 0.65f, 0.62f, 1},
          {0.85f, 0.8f, 0.7f, 1},
          {0.75f, 0.55f, 0.45f, 1},
          {0.55f, 0.22f, 0.18f, 1}},
         0.7f,
         0.25f,
         0,
         0.05f},
        // Desert: sand, mesas and cacti under a hazy sky.
        {{0.82f, 0.68f, 0.45f},
         {0.94f, 0.85f, 0.7f},
         {0.32f, 0.55f, 0.85f},
         {0.3f, 0.9f, 0.3f},
         {0.95f, 0.86f, 0.7f},
         {0.5f, 0.47f, 0.45f},
         {0.42f, 0.34f, 0.24f},
         {1, 0.97f, 0.92f},
         0.15f,
         {{0.45f, 0.33f, 0.2f, 1},
          {0.35f, 0.5f, 0.25f, 1},
          {0.4f, 0.55f, 0.3f, 1},
          {0.72f, 0.42f, 0.26f, 1},
          {0.28f, 0.52f, 0.28f, 1},
          {0.78f, 0.7f, 0.58f, 1},
          {0.86f, 0.76f, 0.6f, 1},
          {0.8f, 0.62f, 0.45f, 1},
          {0.6f, 0.4f, 0.3f, 1}},
         0.05f,
         0.5f,
         0.4f,
         0.05f},
        // Dusk: a low orange sun, long shadows, dark pines.
        {{0.24f, 0.3f, 0.22f},
         {0.96f, 0.6f, 0.4f},
         {0.2f, 0.2f, 0.45f},
         {0.75f, 0.22f, 0.62f},
         {1.0f, 0.62f, 0.38f},
         {0.36f, 0.32f, 0.45f},
         {0.22f, 0.18f, 0.2f},
         {1, 0.72f, 0.6f},
         0.35f,
         {{0.3f, 0.2f, 0.14f, 1},
          {0.12f, 0.3f, 0.18f, 1},
          {0.16f, 0.36f, 0.2f, 1},
          {0.42f, 0.4f, 0.42f, 1},
          {0.2f, 0.4f, 0.2f, 1},
          {0.55f, 0.52f, 0.55f, 1},
          {0.7f, 0.6f, 0.55f, 1},
          {0.5f, 0.4f, 0.45f, 1},
          {0.35f, 0.2f, 0.2f, 1}},
         0.75f,
         0.2f,
         0,
         0.05f},
        // City: blocks of flats and towers around an elevated track.
        {{0.4f, 0.41f, 0.42f},
         {0.78f, 0.82f, 0.87f},
         {0.3f, 0.48f, 0.75f},
         {0.4f, 0.8f, 0.45f},
         {0.9f, 0.87f, 0.8f},
         {0.45f, 0.48f, 0.55f},
         {0.3f, 0.29f, 0.28f},
         {0.95f, 0.95f, 0.97f},
         0.3f,
         {{0.4f, 0.3f, 0.2f, 1},
          {0.25f, 0.48f, 0.22f, 1},
          {0.3f, 0.52f, 0.25f, 1},
          {0.5f, 0.5f, 0.5f, 1},
          {0.3f, 0.5f, 0.3f, 1},
          {0.62f, 0.62f, 0.64f, 1},
          {0.72f, 0.74f, 0.78f, 1},
          {0.78f, 0.66f, 0.55f, 1},
          {0.35f, 0.36f, 0.4f, 1}},
         0.2f,
         0.05f,
         0,
         0.75f},
    };
    return looks[static_cast<int>(t)];
}

// Merged meshes by (chunk along the track, material, tier) keep the draw calls few.
struct Buckets {
    // An ordered map, so the child objects made from it come out in the same order, with the same
    // numbered names, for the same keys.
    std::map<std::tuple<int, int, int>, std::shared_ptr<Mesh>> meshes;
    // A new key starts as a null pointer and gets its mesh on first use. The part is read, not
    // changed, so one column or crown can be added any number of times at different places.
    void add(int chunk, Material m, int tier, const Mesh& part, const glm::mat4& at) {
        auto& mesh = meshes[{chunk, static_cast<int>(m), tier}];
        if (!mesh) {
            mesh = std::make_shared<Mesh>();
            mesh->drawOnly = true;  // scenery stands clear of the track: nothing collides with it
        }
        MeshBuilder::append(*mesh, part, at);
    }
};

// Applied right to left: scale in the part's own axes, then the turn about y, then the move. With
// yaw 90 and scale (2,1,1) the point (1,0,0) becomes (2,0,0), then (0,0,-2), then p + (0,0,-2).
glm::mat4 place(glm::vec3 p, float yawDeg, glm::vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, glm::radians(yawDeg), glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

// Side of a grid cell in the ground plane. TopView's constructor and its searches must divide by
// the same value, or lookups miss the triangles.
constexpr float kCell = 6.0f;
// x fills the upper 32 bits and z the lower. Going through uint32_t keeps a negative z from
// spreading its sign over x: x = 1, z = -1 gives 0x00000001ffffffff, a key no other cell has.
int64_t cellKey(int x, int z) {
    return (static_cast<int64_t>(x) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(z));
}

// Distance in the ground plane from p to a triangle, and the triangle's height at the closest point.
float flatDistance(glm::vec2 p, glm::vec3 a3, glm::vec3 b3, glm::vec3 c3, float& height) {
    // The plan view drops the height, so the y of these 2D points is the level's z.
    const glm::vec2 a{a3.x, a3.z}, b{b3.x, b3.z}, c{c3.x, c3.z};
    // Twice the signed area in the plan. A wall seen from above has almost none, and dividing by
    // it would blow up, so such a triangle goes straight to the edge test.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) > 1e-6f) {
        // Barycentric weights: the area opposite each corner over the whole. The signs cancel, so
        // either winding works. With a (0,0), b (1,0), c (0,1) and p (0.25,0.25) the weights are
        // 0.5, 0.25 and 0.25, all positive, so p is inside and the height is their blend.
        const float u = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
        const float v = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
        const float w = 1.0f - u - v;
        if (u >= 0 && v >= 0 && w >= 0) {
            height = u * a3.y + v * b3.y + w * c3.y;
            return 0.0f;
        }
    }
    // Outside, or seen edge on (a wall): the nearest edge, at its height there.
    float best = 1e9f;
    const glm::vec3 e[3][2] = {{a3, b3}, {b3, c3}, {c3, a3}};
    for (const auto& edge : e) {
        const glm::vec2 s{edge[0].x, edge[0].z}, d = glm::vec2(edge[1].x, edge[1].z) - s;
        // An upright edge shrinks to a point in the plan. Its squared length is then about 0, so t
        // stays 0 instead of dividing by it.
        const float len2 = glm::dot(d, d);
        const float t = len2 > 1e-12f ? std::clamp(glm::dot(p - s, d) / len2, 0.0f, 1.0f) : 0.0f;
        const float dist = glm::length(p - (s + d * t));
        // Edge on, the top of the wall counts.
        const float y = len2 > 1e-12f ? glm::mix(edge[0].y, edge[1].y, t) : std::max(edge[0].y, edge[1].y);
        // Edges equally near within 1e-4 compete by height, so a corner shared by a low and a high
        // edge reports the high one. The first edge sets `height`, before any tie can read it.
        if (dist < best - 1e-4f || (dist < best + 1e-4f && y > height)) best = dist, height = y;
    }
    return best;
}

}  // namespace

// Pairs child i of the root with piece i of the list, so the children must still stand in the
// order of the pieces. The shorter of the two lists ends the loop.
LevelScenery::TopView::TopView(const Object& root, const json& pieces) {
    // Brings the vertices into the root's own space, the one the piece positions are written in,
    // wherever the root itself stands.
    const glm::mat4 toRoot = glm::inverse(root.worldMatrix());
    const auto& kids = root.children();
    for (size_t i = 0; i < pieces.size() && i < kids.size(); ++i) {
        const json& p = pieces[i];
        const std::string type = p["type"];
        // These pieces stay out of the index, so highestBelow(), touches() and clearOf() see
        // nothing where they stand. Checkpoints, finishes and bridges still keep scenery away
        // through footprints().
        if (p.contains("mover") || type == "checkpoint" || type == "finish" || type == "hurdle" ||
            type == "nos" || type == "mirror" || type == "bridge")
            continue;
        std::vector<MeshRenderer*> parts;
        kids[i]->getComponentsInChildren(parts, false);
        for (const MeshRenderer* r : parts) {
            if (!r->mesh) continue;
            const glm::mat4 m = toRoot * r->object().worldMatrix();
            const Mesh& mesh = *r->mesh;
            // Three indices make a triangle; testing k + 2 drops an incomplete one at the end of
            // the list.
            for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
                Triangle t{glm::vec3(m * glm::vec4(mesh.positions[mesh.indices[k]], 1.0f)),
                           glm::vec3(m * glm::vec4(mesh.positions[mesh.indices[k + 1]], 1.0f)),
                           glm::vec3(m * glm::vec4(mesh.positions[mesh.indices[k + 2]], 1.0f)),
                           static_cast<int>(i)};
                const glm::vec3 lo = glm::min(t.a, glm::min(t.b, t.c)),
                                hi = glm::max(t.a, glm::max(t.b, t.c));
                // Taken before the push, so it is the place the triangle is about to get. Cells
                // store this number and not a pointer, which growth of the vector would break.
                const auto index = static_cast<uint32_t>(triangles_.size());
                triangles_.push_back(t);
                // Enters the triangle in each cell its bounding box touches; near() does the exact
                // test later. floor() matters for negative coordinates: -1 / 6 belongs to cell -1,
                // where a plain cast would give 0. A box from x = -1 to 7 lands in cells -1, 0 and
                // 1.
                for (int z = static_cast<int>(std::floor(lo.z / kCell));
                     z <= static_cast<int>(std::floor(hi.z / kCell)); ++z)
                    for (int x = static_cast<int>(std::floor(lo.x / kCell));
                         x <= static_cast<int>(std::floor(hi.x / kCell)); ++x) {
                        Cell& cell = cells_[cellKey(x, z)];
                        cell.triangles.push_back(index);
                        // Uses the top of the whole triangle, even if its high end lies in another
                        // cell, so `top` can be too high for a cell but not too low.
                        cell.top = std::max(cell.top, hi.y);
                    }
            }
        }
    }
}

// Walks the filled cells that meet the square of half side `radius` around p, and stops as soon as
// f returns true. The square is wider than the circle, so f has to measure the distance itself if
// that matters.
template <class F>
void LevelScenery::TopView::cellsNear(glm::vec2 p, float radius, F&& f) const {
    // At x = 5 with radius 1.5 the span is 3.5 to 6.5, which is cells 0 and 1.
    const int x0 = static_cast<int>(std::floor((p.x - radius) / kCell)),
              x1 = static_cast<int>(std::floor((p.x + radius) / kCell));
    const int z0 = static_cast<int>(std::floor((p.y - radius) / kCell)),
              z1 = static_cast<int>(std::floor((p.y + radius) / kCell));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            // Cells without triangles are not stored, so a miss just means bare ground.
            auto it = cells_.find(cellKey(x, z));
            if (it == cells_.end()) continue;
            const glm::vec2 corner{static_cast<float>(x) * kCell, static_cast<float>(z) * kCell};
            if (f(corner, it->second)) return;
        }
}

// Hands f each triangle within `radius` and its height at the closest point; true from f ends the
// search. A triangle lying in several cells can come up more than once, so f must bear repeats:
// taking a maximum is fine, counting is not. The distance comes first in the condition because it
// also fills h.
template <class F>
void LevelScenery::TopView::near(glm::vec2 p, float radius, F&& f) const {
    cellsNear(p, radius, [&](glm::vec2, const Cell& cell) {
        for (uint32_t i : cell.triangles) {
            const Triangle& t = triangles_[i];
            float h = -1e9f;
            if (flatDistance(p, t.a, t.b, t.c, h) <= radius && f(t, h)) return true;
        }
        return false;
    });
}

// Top height, strictly below y, of the pieces within `radius`, leaving out piece `skip`. Pieces
// count from 0, so -1 skips none. With nothing found it returns -1e9, which lies below any ground
// and lets callers compare without a special case.
float LevelScenery::TopView::highestBelow(glm::vec2 p, float radius, float y, int skip) const {
    float best = -1e9f;
    near(p, radius, [&](const Triangle& t, float h) {
        if (t.piece != skip && h < y) best = std::max(best, h);
        return false;
    });
    return best;
}

bool LevelScenery::TopView::touches(glm::vec2 p, float radius) const {
    bool hit = false;
    // The assignment is also the return value, so the first hit ends the search.
    near(p, radius, [&](const Triangle&, float) { return hit = true; });
    return hit;
}

// Works on whole cells, not triangles, which is quicker and errs towards keeping off. With
// clearance 10, perMetre 0.7 and a cell top 20 above the floor, p must be 24 away. The need is
// capped at `most`, so a search of that radius misses no cell that could object.
bool LevelScenery::TopView::clearOf(glm::vec2 p, float clearance, float perMetre, float floor,
                                    float most) const {
    bool clear = true;
    cellsNear(p, most, [&](glm::vec2 lo, const Cell& cell) {
        // Distance from p to the cell's square: per axis how far p lies outside, or 0 within. A
        // cell from 0 to 6 and p at 9 give max(-9, 3, 0) = 3.
        const float d = glm::length(glm::max(glm::max(lo - p, p - lo - glm::vec2(kCell)), glm::vec2(0.0f)));
        const float need = std::min(most, clearance + perMetre * std::max(0.0f, cell.top - floor));
        if (d < need) clear = false;
        return !clear;
    });
    return clear;
}

// Returns 0 anywhere inside the strip.
float LevelScenery::Footprint::distance(glm::vec2 p) const {
    const float a = glm::radians(yawDeg);
    const glm::vec2 d = p - centre;
    // Into the strip's own axes: its length runs along (sin a, cos a).
    const float along = d.x * std::sin(a) + d.y * std::cos(a);
    const float across = d.x * std::cos(a) - d.y * std::sin(a);
    // How far p sticks out past the side and the end. With half width 5, half length 20 and yaw 0,
    // a point 8 across and 24 along is 3 and 4 outside, so 5 away.
    const float dx = std::max(std::abs(across) - halfWidth, 0.0f),
                dz = std::max(std::abs(along) - halfLength, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

// Takes the theme from the folder and the number that opens the file name. "megaramp" changes
// theme every 3 levels: 07 gives (6 / 3) % 4 = 2, City. "ladder" changes every 5: 07 gives 6 / 5 =
// 1, the second theme. A file in neither folder, or without a number from 1 up, gets Meadow.
LevelScenery::Theme LevelScenery::themeFor(const std::string& file) {
    const bool mega = file.find("megaramp") != std::string::npos;
    const bool ladder = file.find("ladder") != std::string::npos;
    int n = 0;
    const size_t slash = file.find_last_of('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < file.size() && std::isdigit(file[i]); ++i)
        n = n * 10 + (file[i] - '0');
    if (n < 1 || (!mega && !ladder)) return Theme::Meadow;
    if (mega) {
        static const Theme order[] = {Theme::Desert, Theme::Dusk, Theme::City, Theme::Meadow};
        return order[((n - 1) / 3) % 4];
    }
    return static_cast<Theme>(((n - 1) / 5) % 4);
}

// Turns pieces into flat rectangles for the clearance tests, with room for the flights after
// ramps. A piece may yield several strips or none, so an index into the result is not a piece
// index.
std::vector<LevelScenery::Footprint> LevelScenery::footprints(const json& pieces) {
    std::vector<Footprint> out;
    for (const json& p : pieces) {
        const std::string type = p["type"];
        const glm::vec3 pos = v3(p, "position", glm::vec3(0.0f));
        const float yaw = yawOf(p);
        // A strip from local z0 to z1 around local x centre xc.
        auto strip = [&](float xc, float z0, float z1, float hw) {
            // Turns the local centre by the yaw and adds the position: local x runs along (cos a,
            // -sin a), local z along (sin a, cos a). At yaw 90 a zc of 5 moves the centre 5 along
            // the level's x.
            const float a = glm::radians(yaw);
            const float zc = 0.5f * (z0 + z1);
            const glm::vec2 c{pos.x + xc * std::cos(a) + zc * std::sin(a),
                              pos.z - xc * std::sin(a) + zc * std::cos(a)};
            out.push_back({c, yaw, hw, 0.5f * (z1 - z0)});
        };
        if (type == "road" || type == "platform") {
            // Roads and platforms are centred on their position, whereas ramps, jumps and beams
            // begin at it, hence strips that start at 0.
            const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
            strip(0, -s.z * 0.5f, s.z * 0.5f, s.x * 0.5f);
        } else if (type == "ramp") {
            const float len = num(p, "length", 10), w = num(p, "width", 8);
            strip(0, 0, len, w * 0.5f);
            strip(0, len, len + 110.0f, w * 0.5f + 8.0f);  // the jump and its landing
        } else if (type == "megaramp") {
            // The kicker is an arc, and its reach along the ground is radius times sin(angle).
            // With the defaults this is 24 * sin 25° = 10.1, so the piece ends at 14 + 60 + 10 +
            // 10.1 = 94.1 and the flight strip starts there.
            const float kr = num(p, "kickerRadius", 24), k = glm::radians(num(p, "kicker", 25));
            const float end =
                num(p, "top", 14) + num(p, "length", 60) + num(p, "bottom", 10) + kr * std::sin(k);
            const float w = num(p, "width", 10);
            strip(0, 0, end, w * 0.5f);
            strip(0, end, end + 260.0f, w * 0.5f + 14.0f);
        } else if (type == "loop") {
            // One strip covers both the lane in and the lane out, `off` to the side. Width 8 gives
            // off = 14, so the centre sits at 7 with half width 13: from -6 to 20, which is both
            // lanes and 2 to spare at each side.
            const float r = num(p, "radius", 8), w = num(p, "width", 8);
            const bool left = p.contains("side") && p["side"] == "left";
            const float off = num(p, "offset", 1.5f * w + 2.0f);
            strip((left ? -off : off) * 0.5f, -r - 3.0f, r + 3.0f, (off + w) * 0.5f + 2.0f);
        } else if (TrackPath::hasCentreLine(type)) {
            // A strip per few metres of the bend, each along its own chord.
            const auto line = TrackPath::centreLine(p);
            const float hw = num(p, "width", 10) * 0.5f + 2.0f;
            const TrackPath::Pose at = TrackPath::entry(p);
            // Steps from point i to the first point at least 6 away, or to the last one. j starts
            // at i + 1, so each round moves on even when the points lie far apart.
            for (size_t i = 0; i + 1 < line.size();) {
                size_t j = i + 1;
                float len = 0.0f;
                while (j + 1 < line.size() && (len = glm::length(line[j].centre - line[i].centre)) < 6.0f)
                    ++j;
                const glm::vec3 a = TrackPath::toLevel(at, line[i].centre),
                                b = TrackPath::toLevel(at, line[j].centre);
                const glm::vec2 d{b.x - a.x, b.z - a.z};
                // Measured again in the plan, since a climbing stretch is shorter on the ground
                // than along the road. A stretch with no length there has no heading and is left
                // out. The extra 1 at each end closes the wedge between strips that meet at an
                // angle.
                len = glm::length(d);
                if (len > 1e-3f)
                    out.push_back({{0.5f * (a.x + b.x), 0.5f * (a.z + b.z)},
                                   glm::degrees(std::atan2(d.x, d.y)),
                                   hw,
                                   0.5f * len + 1.0f});
                i = j;
            }
        } else if (type == "jump") {
            // With length 10 and gap 10 the landing defaults to 20, so the strip runs from 0 to
            // 40.
            const float len = num(p, "length", 10), w = num(p, "width", 10);
            const float end = len + num(p, "gap", 10) + num(p, "landing", 2.0f * len);
            strip(0, 0, end, w * 0.5f + 4.0f);  // the flight over the gap too
        } else if (type == "halfpipe") {
            const float len = num(p, "length", 40);
            strip(0, 0, len, num(p, "width", 10) * 0.5f + num(p, "radius", 6) + 1.0f);
        } else if (type == "beam") {
            strip(0, 0, num(p, "length", 20), num(p, "width", 2) * 0.5f + 3.0f);
        } else if (type == "bridge") {
            const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
            // Room for the span to swing or slide out of the way.
            strip(0, -s.z * 0.5f, s.z * 1.5f, s.x * 0.5f + s.z);
        } else if (type == "checkpoint" || type == "finish") {
            strip(0, -3, 3, num(p, "width", 12) * 0.5f + 2.0f);
        }
    }
    return out;
}

// Works in the root's space, like the piece positions. The two track views come first, since the
// columns and the scatter both ask them.
void LevelScenery::build(Object& root, const LevelData& data) {
    const Theme theme = themeFor(data.file);
    const ThemeLook& look = lookOf(theme);
    const std::vector<Footprint> track = footprints(data.pieces);
    const TopView view(root, data.pieces);  // before anything of the world is added under root

    auto& sky = root.addComponent<SkyLook>();
    sky.horizon = look.horizon;
    sky.zenith = look.zenith;
    // The directions in the table are only close to unit length; the desert's measures about
    // 0.995.
    sky.sunDirection = glm::normalize(look.sunDir);
    sky.sunColour = look.sunColour;
    sky.skyAmbient = look.skyAmbient;
    sky.groundAmbient = look.groundAmbient;
    sky.cloudColour = look.cloud;
    sky.clouds = look.clouds;

    // The track's extent in the ground plane.
    glm::vec2 lo(1e9f), hi(-1e9f);
    // Feeds the ground height below: with fallHeight -30 and the lowest piece at 0 the land lies
    // at -33, and with a piece at -40 it lies at -49. In a level without pieces this stays huge
    // and fallHeight decides alone; lo then stays above hi, so nothing is scattered.
    float lowest = 1e9f;
    for (const json& p : data.pieces) {
        const glm::vec3 pos = v3(p, "position", glm::vec3(0.0f));
        lo = glm::min(lo, glm::vec2(pos.x, pos.z));
        hi = glm::max(hi, glm::vec2(pos.x, pos.z));
        lowest = std::min(lowest, pos.y);
    }
    for (const Footprint& f : track) {
        // Half length plus half width is at least the half diagonal, so this square holds the
        // strip at any yaw without working out its corners.
        lo = glm::min(lo, f.centre - glm::vec2(f.halfLength + f.halfWidth));
        hi = glm::max(hi, f.centre + glm::vec2(f.halfLength + f.halfWidth));
    }
    // Below where a fall ends the run, so nothing is seen to land on it.
    const float groundY = std::min(data.fallHeight, lowest - 6.0f) - 3.0f;
    const glm::vec2 mid = 0.5f * (lo + hi);

    Object& ground = root.addChild("Land");
    ground.setLocalPosition({mid.x, groundY, mid.y});
    auto& g = ground.addComponent<MeshRenderer>();
    g.mesh = MeshBuilder::quad(6000.0f, 6000.0f, 6.0f);
    g.color = glm::vec4(look.ground, 1.0f);
    g.texture = "noise";
    g.castShadows = false;
    g.edges = false;

    Buckets buckets;
    const float chunkLength = 250.0f;
    // Row along z times 64 plus column along x, in squares of 250. A point 600 along z and 300
    // along x from `lo` is in row 2, column 1, chunk 129. Scatter starts before `lo`, so -1 occurs
    // too. Beyond 64 columns two numbers could coincide, which would only merge distant meshes.
    auto chunkOf = [&](glm::vec2 p) {
        return static_cast<int>(std::floor((p.y - lo.y) / chunkLength)) * 64 +
               static_cast<int>(std::floor((p.x - lo.x) / chunkLength));
    };
    // First the plain distance to the strips, then the wider one that grows with height. Past 40
    // the second test is skipped, so for callers asking 45 or 48 the strips alone decide.
    auto clearOfTrack = [&](glm::vec2 p, float clearance) {
        float nearest = 1e9f;
        for (const Footprint& f : track) nearest = std::min(nearest, f.distance(p));
        if (nearest < clearance) return false;
        // Seen from the chase camera past a raised road's edge, a thing on the land far below
        // seems to stand at that edge: keep further off the higher the track above it.
        return nearest >= 40.0f || view.clearOf(p, clearance, 0.7f, groundY, 40.0f);
    };

    // Stilts under the track: every piece that stands above the ground rests on columns.
    static const auto column = MeshBuilder::cylinder(0.5f, 1.0f, 8, 1);
    // Built once and shared by all levels. The box has sides of 1, so the scale given to place()
    // is its size.
    static const auto beam = MeshBuilder::box({1.0f, 1.0f, 1.0f});
    // Puts two columns and a crossbar under `top`, the middle of the road's underside. Less than
    // 0.5 above the ground it adds nothing.
    auto stilt = [&](glm::vec3 top, float yaw, float width) {
        const float h = top.y - groundY;
        if (h < 0.5f) return;
        const glm::vec2 at{top.x, top.z};
        const float a = glm::radians(yaw);
        const glm::vec3 side{std::cos(a), 0, -std::sin(a)};
        // Both feet are tested before any geometry is added, so a support is placed whole or not
        // at all. Each foot stands 1 inside the edge: a road 10 wide has them 4 to each side. The
        // test looks 2.5 below the top, so the road being carried does not count as an obstacle.
        glm::vec3 feet[2];
        for (int i = 0; i < 2; ++i) {
            feet[i] = top + side * ((i == 0 ? -1.0f : 1.0f) * (width * 0.5f - 1.0f));
            // Where the track passes below, the support would stand on the road driven there:
            // leave it out, crossbar too, and let the next one carry this stretch.
            if (view.highestBelow({feet[i].x, feet[i].z}, 1.5f, top.y - 2.5f, -1) > groundY) return;
        }
        for (const glm::vec3& c : feet)
            buckets.add(chunkOf(at), Concrete, 0, *column,
                        place({c.x, groundY + h * 0.5f, c.z}, 0, {1.4f, h, 1.4f}));
        // The bar is 1 thick and centred 0.5 below `top`, so its upper face meets the underside of
        // the road.
        buckets.add(chunkOf(at), Concrete, 0, *beam,
                    place(top - glm::vec3(0, 0.5f, 0), yaw, {width, 1.0f, 1.2f}));
    };
    for (const json& p : data.pieces) {
        const std::string type = p["type"];
        // Columns stay where they are put, so a moving piece gets none.
        if (p.contains("mover")) continue;
        const glm::vec3 pos = v3(p, "position", glm::vec3(0.0f));
        const float yaw = yawOf(p), a = glm::radians(yaw);
        const glm::vec3 fwd{std::sin(a), 0, std::cos(a)};
        if (type == "road" || type == "platform") {
            const glm::vec3 s = v3(p, "size", glm::vec3(1.0f));
            // One support for each full 30 of length, and at least one, each in the middle of its
            // share. A road of 100 gets three, at -33.3, 0 and 33.3 from its centre.
            const int n = std::max(1, static_cast<int>(s.z / 30.0f));
            for (int i = 0; i < n; ++i) {
                const float z = -s.z * 0.5f + s.z * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
                stilt(pos + fwd * z - glm::vec3(0, s.y, 0), yaw, s.x);
            }
        } else if (type == "megaramp") {
            // Columns under the drop, following its curve down.
            const float h = num(p, "height", 30), len = num(p, "length", 60), top = num(p, "top", 14);
            const float w = num(p, "width", 10);
            // Five columns at the sixths of the drop, on a half cosine from full height to 0. For
            // height 30 the first stands at 28, the middle one at 15 and the last at 2, each
            // lowered by 0.6 to stay under the surface.
            for (int i = 1; i < 6; ++i) {
                const float s = static_cast<float>(i) / 6.0f;
                const float y = h * 0.5f * (1.0f + std::cos(kPi * s));
                stilt(pos + fwd * (top + s * len) + glm::vec3(0, y - 0.6f, 0), yaw, w);
            }
        } else if (TrackPath::hasCentreLine(type)) {
            const auto line = TrackPath::centreLine(p);
            const float w = num(p, "width", 10), t = num(p, "thickness", 1);
            const TrackPath::Pose at = TrackPath::entry(p);
            // A spiral's turns stand over each other: its columns go down outside the road.
            const bool spiral = type == "spiral" && num(p, "angle", 90) > 360.0f;
            float along = 0.0f;
            for (size_t i = 1; i < line.size(); ++i) {
                along += glm::length(line[i].centre - line[i - 1].centre);
                // A support whenever 24 or more of road has gone by since the last, and one at the
                // final point however short the rest is.
                if (along < 24.0f && i + 1 < line.size()) continue;
                along = 0.0f;
                // Goes down along the road's own up vector, so a banked stretch is met at its
                // underside and not beside it.
                const glm::vec3 c = TrackPath::toLevel(at, line[i].centre - line[i].up * t);
                // A pose at the origin turns the direction to the piece's heading without adding
                // its position.
                const glm::vec3 f = TrackPath::toLevel({glm::vec3(0.0f), at.heading}, line[i].forward);
                const float heading = glm::degrees(std::atan2(f.x, f.z));
                if (spiral) {
                    const float hr = glm::radians(heading);
                    const glm::vec3 out{std::cos(hr), 0, -std::sin(hr)};
                    const float s = p.contains("turn") && p["turn"] == "left" ? 1.0f : -1.0f;
                    // The support is centred 2.5 beyond the outer edge and is itself 2.5 wide, so
                    // its feet stand 0.25 either side of that line. For a road 10 wide this is 7.5
                    // from the centre line.
                    stilt(c + out * (s * (w * 0.5f + 2.5f)), heading, 2.5f);
                } else {
                    stilt(c, heading, w);
                }
            }
        } else if (type == "halfpipe" || type == "beam" || type == "jump") {
            // At least 2.5 wide, because stilt() sets each foot 1 inside the edge: a beam of width
            // 2 would put both columns on one spot.
            const float w = std::max(num(p, "width", type == "beam" ? 2.0f : 10.0f), 2.5f);
            const float t = num(p, "thickness", type == "halfpipe" ? 0.6f : type == "beam" ? 0.5f : 1.0f);
            std::vector<float> at;
            if (type == "jump") {
                // Under the take-off and the landing, nothing under the gap.
                const float len = num(p, "length", 10), z0 = len + num(p, "gap", 10);
                at = {0.0f, len, z0, z0 + num(p, "landing", 2.0f * len)};
            } else {
                const float len = num(p, "length", 20);
                // n spans need n + 1 supports, so both ends are carried. A length of 70 gives 2
                // spans and supports at 0, 35 and 70.
                const int n = std::max(1, static_cast<int>(len / 30.0f));
                for (int i = 0; i <= n; ++i)
                    at.push_back(len * static_cast<float>(i) / static_cast<float>(n));
            }
            for (float z : at) stilt(pos + fwd * z - glm::vec3(0, t, 0), yaw, w);
        } else if (type == "loop") {
            const float w = num(p, "width", 8),
                        off = num(p, "offset", 1.5f * w + 2.0f) *
                              (p.contains("side") && p["side"] == "left" ? -1.0f : 1.0f);
            const glm::vec3 side{std::cos(a), 0, -std::sin(a)};
            // One support under the lane in and one under the lane out.
            stilt(pos - glm::vec3(0, 0.6f, 0), yaw, w);
            stilt(pos + side * off - glm::vec3(0, 0.6f, 0), yaw, w);
        }
    }

    // Scenery scattered over the land around the track, thinned near it.
    static const auto trunk = MeshBuilder::cylinder(0.25f, 1.0f, 6, 1);
    static const auto crown = MeshBuilder::cone(1.0f, 1.0f, 7);
    static const auto ball = MeshBuilder::sphere(1.0f, 7, 5);
    static const auto block = MeshBuilder::box({1.0f, 1.0f, 1.0f});
    // The draws below form one sequence: an extra or missing draw shifts everything placed after
    // it. Fixed parts of a plot are therefore drawn before any test can skip it.
    Rng rng{0x9e3779b9u ^ static_cast<uint32_t>(std::hash<std::string>{}(data.file))};
    const float margin = 240.0f, spacing = 40.0f;
    const glm::vec2 from = lo - glm::vec2(margin), to = hi + glm::vec2(margin);
    const float groundCentreY = groundY;
    for (float z = from.y; z < to.y; z += spacing)
        for (float x = from.x; x < to.x; x += spacing) {
            // At most one thing per plot of 40 by 40, at a random spot in it. The braces fix the
            // order of the draws, x before z, which parentheses would not.
            const glm::vec2 p{x + rng.range(0, spacing), z + rng.range(0, spacing)};
            const float pick = rng.next(), size = rng.range(0.7f, 1.4f), yaw = rng.range(0, 360);
            const float r = rng.next();
            // A third of everything shows at every quality, more from the middle levels up.
            const int tier = r < 0.3f ? 0 : (r < 0.6f ? 2 : 3);
            const int chunk = chunkOf(p);
            // `acc` sums the shares, and `pick` falls in one band. In Meadow below 0.7 is a tree
            // and below 0.95 a rock, cacti add 0, and the rest is built on. A spot too close to
            // the track is left empty, not moved.
            float acc = look.trees;
            if (pick < acc) {
                if (!clearOfTrack(p, 10.0f)) continue;
                const float h = 7.0f * size;
                const glm::vec3 base{p.x, groundCentreY, p.y};
                buckets.add(chunk, Trunk, tier, *trunk,
                            place(base + glm::vec3(0, h * 0.2f, 0), yaw, {1, h * 0.4f, 1}));
                // The theme is tested first, so the other themes make no draw here.
                if (theme == Theme::Meadow && rng.next() < 0.5f) {
                    buckets.add(chunk, Leaves2, tier, *ball,
                                place(base + glm::vec3(0, h * 0.6f, 0), yaw, glm::vec3(h * 0.32f)));
                } else {
                    buckets.add(
                        chunk, Leaves, tier, *crown,
                        place(base + glm::vec3(0, h * 0.25f, 0), yaw, {h * 0.3f, h * 0.8f, h * 0.3f}));
                }
                continue;
            }
            acc += look.rocks;
            if (pick < acc) {
                if (!clearOfTrack(p, 10.0f)) continue;
                const bool mesa = theme == Theme::Desert && rng.next() < 0.3f;
                const glm::vec3 s =
                    mesa ? glm::vec3(rng.range(12, 30), rng.range(8, 20), rng.range(12, 30))
                         : glm::vec3(rng.range(1.5f, 4), rng.range(1, 2.5f), rng.range(1.5f, 4)) * size;
                // A second, wider test, as a mesa can be 30 across and its corner reach some 21
                // from its centre.
                if (mesa && !clearOfTrack(p, 45.0f)) continue;
                buckets.add(chunk, Rock, tier, mesa ? *block : *ball,
                            place({p.x, groundCentreY + (mesa ? s.y * 0.5f : s.y * 0.3f), p.y}, yaw,
                                  mesa ? s : s * 0.6f));
                continue;
            }
            acc += look.cacti;
            if (pick < acc) {
                if (!clearOfTrack(p, 10.0f)) continue;
                const float h = 4.0f * size;
                const glm::vec3 base{p.x, groundCentreY, p.y};
                buckets.add(chunk, Cactus, tier, *trunk,
                            place(base + glm::vec3(0, h * 0.5f, 0), yaw, {2.2f, h, 2.2f}));
                // The arms are placed in the cactus's own frame and then turned with it, which
                // keeps them on opposite sides of the trunk at any yaw.
                const glm::mat4 turn = place(base, yaw, glm::vec3(1));
                buckets.add(chunk, Cactus, tier, *trunk,
                            turn * place({0.9f, h * 0.55f, 0}, 0, {1.4f, h * 0.35f, 1.4f}));
                buckets.add(chunk, Cactus, tier, *trunk,
                            turn * place({-0.8f, h * 0.7f, 0}, 0, {1.4f, h * 0.3f, 1.4f}));
                continue;
            }
            // Buildings stand further off: the chase camera swings wide around the track.
            if (!clearOfTrack(p, 48.0f)) continue;
            // Reached by every pick the shares above left over. In the city about two in five of
            // these are towers, 35 to 70 high.
            const bool tower = theme == Theme::City && rng.next() < 0.4f;
            const glm::vec3 s = tower ? glm::vec3(rng.range(12, 20), rng.range(35, 70), rng.range(12, 20))
                                      : glm::vec3(rng.range(10, 18), rng.range(6, 16), rng.range(8, 14));
            // Snaps to quarter turns. City blocks keep that grid; elsewhere a tenth of the yaw is
            // added, so houses stand up to 36 degrees off it.
            const float yawB = std::round(yaw / 90.0f) * 90.0f + (theme == Theme::City ? 0.0f : yaw * 0.1f);
            const glm::vec3 base{p.x, groundCentreY, p.y};
            // A box of the building's own size keeps its windows storey-sized.
            buckets.add(chunk, rng.next() < 0.5f ? Wall : Wall2, tier, *MeshBuilder::box(s),
                        place(base + glm::vec3(0, s.y * 0.5f, 0), yawB, glm::vec3(1.0f)));
            // A slab 0.8 thick with its centre 0.4 above the walls, so it rests on them.
            buckets.add(chunk, Roof, tier, *block,
                        place(base + glm::vec3(0, s.y + 0.4f, 0), yawB, {s.x * 0.9f, 0.8f, s.z * 0.9f}));
        }

    // Quality per tier: 0 everywhere, 2 from the middle levels, 3 from the default up.
    static const int minQuality[] = {0, 0, 2, 3};
    int index = 0;
    // One object and one colour per bucket. The renderer shares the mesh, which therefore outlives
    // `buckets`.
    for (auto& [key, mesh] : buckets.meshes) {
        const auto [chunk, material, tier] = key;
        // Stilts stand under the track on purpose; everything else keeps clear of it.
        Object& o = root.addChild((material == Concrete ? "Stilts" : "Scenery") + std::to_string(index++));
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = mesh;
        r.color = look.colours[material];
        // The tier indexes the table above, so a new tier needs an entry there.
        r.minQuality = minQuality[tier];
        r.edges = material == Concrete;
        // Windows on the walls.
        if (material == Wall || material == Wall2) r.texture = "windows";
        (void)chunk;
    }
}

}  // namespace ll
