/*
 * Lays thin painted meshes over track pieces: road tops, chevrons, kerbs and warning stripes at
 * edges where the road ends. The shape functions take a path or profile with one normal per point
 * and return a mesh, lifted slightly off the surface so the two do not flicker through each other.
 * Flat strips go through ribbon, curved walls through sheet and kerbs through copies of a box. The
 * functions that take a piece work out its outline in the piece's own space, +z being forward, and
 * hand the meshes to paint, which adds them as parts that are drawn but not collided with.
 */
#include "game/gameplay/TrackMarkings.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/Object.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"

namespace ll {

namespace {

constexpr float kLift = 0.03f;  // as the flat road's painted top
// The length aimed at for one kerb block; kerbs stretches it so that whole blocks fill the path.
constexpr float kKerbBlock = 2.0f;

// A point on the path with its directions: normal away from the surface, tangent forward along it,
// lateral across it.
struct Frame {
    glm::vec3 at, normal, tangent, lateral;
};

// The path at arc length s, between its points.
Frame frameAt(const std::vector<glm::vec3>& c, const std::vector<glm::vec3>& n,
              const std::vector<float>& along, float s) {
    const size_t count = std::min(c.size(), n.size());
    // Finds the segment that holds s, stopping at the last one. With lengths 0, 2, 5 and s = 3 it
    // picks the second segment, and f becomes 1/3. The path must have at least two points.
    size_t i = 0;
    while (i + 2 < count && along[i + 1] < s) ++i;
    const float span = std::max(along[i + 1] - along[i], 1e-5f);
    // An s before the start or past the end is held at the nearest end point.
    const float f = std::clamp((s - along[i]) / span, 0.0f, 1.0f);
    Frame fr;
    fr.at = glm::mix(c[i], c[i + 1], f);
    fr.normal = glm::normalize(glm::mix(n[i], n[i + 1], f));
    fr.tangent = glm::normalize(c[i + 1] - c[i]);
    fr.lateral = glm::normalize(glm::cross(fr.normal, fr.tangent));
    return fr;
}

// Distance from the first point to each point, measured along the path: the first entry is 0 and
// the last the full length.
std::vector<float> arcLengths(const std::vector<glm::vec3>& c) {
    std::vector<float> along(c.size(), 0.0f);
    for (size_t i = 1; i < c.size(); ++i) along[i] = along[i - 1] + glm::distance(c[i], c[i - 1]);
    return along;
}

void paint(Object& piece, const char* name, std::shared_ptr<Mesh> mesh, glm::vec4 colour,
           const char* texture) {
    // The flag is set on the mesh itself, so a mesh given to paint must not also serve as a solid
    // one.
    mesh->drawOnly = true;  // nothing collides with paint
    auto& r = MeshRenderer::addPart(piece, name, std::move(mesh), glm::vec3(0.0f), colour);
    r.texture = texture;
    r.castShadows = false;
    r.edges = false;
    r.detailDistance = TrackMarkings::kDetailDistance;
}

// A strip over the path between points `from` and `to`, its middle `offset` to the right.
std::shared_ptr<Mesh> ribbon(const std::vector<glm::vec3>& centre, const std::vector<glm::vec3>& normal,
                             size_t from, size_t to, float offset, float width, float repeat) {
    auto m = std::make_shared<Mesh>();
    const size_t count = std::min(centre.size(), normal.size());
    // Lets callers pass a `to` beyond the end to mean the whole path, as band does with the point
    // count.
    to = std::min(to, count > 0 ? count - 1 : 0);
    // Fewer than two points, or an empty range, gives a mesh without vertices rather than null, so
    // callers can append or paint it unchecked.
    if (count < 2 || from >= to) return m;
    const float hw = width * 0.5f;
    float along = 0.0f;
    for (size_t i = from; i <= to; ++i) {
        // The direction comes from the neighbours on both sides, or from one side at the path's
        // ends. Neighbours outside from..to count too, so two strips that meet at a point agree on
        // its direction there.
        const glm::vec3 t = glm::normalize(centre[std::min(i + 1, count - 1)] - centre[i > 0 ? i - 1 : 0]);
        const glm::vec3 lat = glm::normalize(glm::cross(normal[i], t));
        if (i > from) along += glm::distance(centre[i], centre[i - 1]);
        const glm::vec3 up = centre[i] + normal[i] * kLift + lat * offset;
        for (float side : {-1.0f, 1.0f}) {
            m->positions.push_back(up + lat * (side * hw));
            m->normals.push_back(normal[i]);
            // u goes 0 to 1 across the strip and v grows by 1 every `repeat` metres from the
            // strip's own start: with a repeat of 8, v is 2 after 16 metres.
            m->uvs.push_back({side < 0 ? 0.0f : 1.0f, along / repeat});
        }
    }
    // Each point gave two vertices, 2k on the left and 2k + 1 on the right, so one quad joins
    // vertices a and a + 1 to the next pair.
    for (uint32_t k = 0; k + 1 < static_cast<uint32_t>(to - from + 1); ++k) {
        const uint32_t a = 2 * k;
        // Counter-clockwise seen from above the road (lateral = normal x tangent points right).
        m->indices.insert(m->indices.end(), {a, a + 3, a + 1, a, a + 2, a + 3});
    }
    return m;
}

// Yellow and black: where a wheel over the line means a fall.
const glm::vec4 kHazard{1.0f, 0.8f, 0.08f, 1.0f};
// Bands this wide at most, so a narrow road keeps a middle to aim at.
constexpr float kHazardBand = 0.7f;

}  // namespace

std::shared_ptr<Mesh> TrackMarkings::strip(const std::vector<glm::vec3>& centre,
                                           const std::vector<glm::vec3>& normal, size_t from, size_t to,
                                           float width, float repeat) {
    return ribbon(centre, normal, from, to, 0.0f, width, repeat);
}

std::shared_ptr<Mesh> TrackMarkings::band(const std::vector<glm::vec3>& centre,
                                          const std::vector<glm::vec3>& normal, float offset, float width,
                                          float repeat) {
    return ribbon(centre, normal, 0, centre.size(), offset, width, repeat);
}

// Sweeps a profile straight along z from 0 to length. The texture spans the whole profile once
// across and repeats along the sweep.
std::shared_ptr<Mesh> TrackMarkings::sheet(const std::vector<glm::vec3>& profile,
                                           const std::vector<glm::vec3>& normal, float length, float repeat) {
    auto m = std::make_shared<Mesh>();
    const size_t count = std::min(profile.size(), normal.size());
    if (count < 2 || length <= 0.0f) return m;
    std::vector<float> across(count, 0.0f);
    // Distances along the profile, not point numbers, set u, so unevenly spaced points do not
    // stretch the texture.
    for (size_t j = 1; j < count; ++j) across[j] = across[j - 1] + glm::distance(profile[j], profile[j - 1]);
    const float total = std::max(across.back(), 1e-5f);
    for (size_t j = 0; j < count; ++j) {
        const glm::vec3 n = glm::normalize(normal[j]), at = profile[j] + n * kLift;
        for (float z : {0.0f, length}) {
            m->positions.push_back(at + glm::vec3(0.0f, 0.0f, z));
            m->normals.push_back(n);
            m->uvs.push_back({across[j] / total, z / repeat});
        }
    }
    for (uint32_t j = 0; j + 1 < static_cast<uint32_t>(count); ++j) {
        const uint32_t a = 2 * j;
        // Vertex a + 1 lies along the sweep from a, a + 2 across from it: face the surface's way.
        const glm::vec3 e1 = m->positions[a + 3] - m->positions[a],
                        e2 = m->positions[a + 2] - m->positions[a];
        // The profile may run either way across, as the two walls of halfPipe do, so the winding
        // is chosen for each quad. The sum of the normals on both sides tells which way is out.
        if (glm::dot(glm::cross(e1, e2), m->normals[a] + m->normals[a + 2]) > 0.0f)
            m->indices.insert(m->indices.end(), {a, a + 3, a + 2, a, a + 1, a + 3});
        else
            m->indices.insert(m->indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    return m;
}

std::shared_ptr<Mesh> TrackMarkings::kerbs(const std::vector<glm::vec3>& centre,
                                           const std::vector<glm::vec3>& normal, float width, bool odd) {
    auto m = std::make_shared<Mesh>();
    if (std::min(centre.size(), normal.size()) < 2) return m;
    const std::vector<float> along = arcLengths(centre);
    const float total = along.back();
    // Rounded down to whole blocks, then shared out evenly: 9 metres give 4 blocks of 2.25. A path
    // shorter than one block still gets one.
    const int n = std::max(1, static_cast<int>(total / kKerbBlock));
    const float step = total / static_cast<float>(n);
    auto block = MeshBuilder::box({0.7f, 0.08f, step});
    for (int i = 0; i < n; ++i) {
        // Each call builds every second block. The calls with odd false and odd true fill each
        // other's gaps, which lets the two colours be separate parts.
        if ((i % 2 == 1) != odd) continue;
        const Frame f = frameAt(centre, normal, along, step * (static_cast<float>(i) + 0.5f));
        for (float side : {-1.0f, 1.0f}) {
            // Half the block's width of 0.7 inwards puts its outer side flush with the road's
            // edge, and half its height of 0.08 upwards rests it on the surface.
            const glm::vec3 at = f.at + f.lateral * (side * (width * 0.5f - 0.35f)) + f.normal * 0.04f;
            // The columns turn the box's x, y and z to lateral, normal and tangent, so each block
            // leans and turns with the road.
            const glm::mat4 t(glm::vec4(f.lateral, 0), glm::vec4(f.normal, 0), glm::vec4(f.tangent, 0),
                              glm::vec4(at, 1));
            MeshBuilder::append(*m, *block, t);
        }
    }
    return m;
}

void TrackMarkings::dress(Object& piece, const std::vector<glm::vec3>& centre,
                          const std::vector<glm::vec3>& normal, float width, size_t chevronsFrom,
                          bool withKerbs) {
    const size_t last = std::min(centre.size(), normal.size());
    if (last < 2) return;
    // Inside the kerbs, or inside a loop's rails, so the edge lines show.
    const float painted = std::max(1.0f, width - 1.4f);
    // chevronsFrom is a point index where the road texture gives way to chevrons. With 5 points
    // and a value of 3, the road covers points 0 to 3 and the chevrons 3 to 4; with 4 the road
    // covers it all.
    paint(piece, "RoadTop", strip(centre, normal, 0, std::min(chevronsFrom, last - 1), painted, 8.0f),
          glm::vec4(1.0f), "road");
    if (chevronsFrom + 1 < last)
        paint(piece, "Chevrons", strip(centre, normal, chevronsFrom, last - 1, painted, 4.0f),
              {1.0f, 0.82f, 0.12f, 1.0f}, "arrows");
    if (!withKerbs) return;
    paint(piece, "KerbRed", kerbs(centre, normal, width, false), {0.85f, 0.12f, 0.1f, 1}, "");
    paint(piece, "KerbWhite", kerbs(centre, normal, width, true), {0.95f, 0.95f, 0.95f, 1}, "");
}

void TrackMarkings::hazardEdges(Object& piece, const std::vector<glm::vec3>& centre,
                                const std::vector<glm::vec3>& normal, float width) {
    if (std::min(centre.size(), normal.size()) < 2 || width <= 0.0f) return;
    // Narrow roads get bands of a quarter of their width: a width of 2 gives 0.5 each and leaves 1
    // metre in the middle. The offset puts each band's outer side exactly on the road's edge, here
    // 0.75 + 0.25 = 1.
    const float bw = std::min(kHazardBand, 0.25f * width), off = width * 0.5f - bw * 0.5f;
    auto m = band(centre, normal, -off, bw, 2.0f * kHazardBand);
    MeshBuilder::append(*m, *band(centre, normal, off, bw, 2.0f * kHazardBand));
    paint(piece, "Hazard", std::move(m), kHazard, "stripes");
}

void TrackMarkings::openSpan(Object& piece, float width, float z0, float z1, glm::vec4 top) {
    const std::vector<glm::vec3> centre{{0, 0, z0}, {0, 0, z1}}, normal(2, glm::vec3(0, 1, 0));
    // From 3 metres up the bands have their full 0.7, so the road top fits exactly between them. A
    // narrower span gets the stripes alone.
    if (width >= 3.0f)
        paint(piece, "RoadTop", strip(centre, normal, 0, 1, width - 2.0f * kHazardBand, 8.0f), top, "road");
    hazardEdges(piece, centre, normal, width);
}

void TrackMarkings::halfPipe(Object& piece, float width, float length, float radius, float wallDeg, bool left,
                             bool right) {
    const std::vector<glm::vec3> centre{{0, 0, 0}, {0, 0, length}}, normal(2, glm::vec3(0, 1, 0));
    paint(piece, "RoadTop", strip(centre, normal, 0, 1, width, 8.0f), glm::vec4(1.0f), "road");
    const float wall = glm::radians(std::max(wallDeg, 0.0f));
    // A floor without walls is finished once its road top is painted. The test also keeps a zero
    // radius out of the division below.
    if (!(left || right) || wall <= 0.0f || radius <= 0.0f) return;
    // The lip band is about a metre of the wall's arc, at most a third of it.
    const float lip = std::min(1.0f / radius, wall / 3.0f);
    auto arc = [&](float s, float a0, float a1, std::vector<glm::vec3>& at, std::vector<glm::vec3>& n) {
        // One step for each 5 degrees or so, at least two, so that short arcs still look curved.
        const int steps = std::max(2, static_cast<int>(std::ceil(glm::degrees(a1 - a0) / 5.0f)));
        at.clear();
        n.clear();
        for (int i = 0; i <= steps; ++i) {
            const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
            // Angle 0 is the floor's edge, where the wall starts level; growing angles move
            // outwards and up. At 90 degrees the point is one radius out and one up. The sign s
            // mirrors this for the left wall, and the normals point into the pipe.
            at.push_back({s * (width * 0.5f + radius * std::sin(a)), radius * (1.0f - std::cos(a)), 0.0f});
            n.push_back({-s * std::sin(a), std::cos(a), 0.0f});
        }
    };
    auto chevrons = std::make_shared<Mesh>(), edge = std::make_shared<Mesh>();
    std::vector<glm::vec3> at, n;
    for (float s : {-1.0f, 1.0f}) {
        if ((s < 0.0f && !left) || (s > 0.0f && !right)) continue;
        // The chevrons end at the angle where the lip band starts, so the two meet without
        // overlapping.
        arc(s, 0.0f, wall - lip, at, n);
        MeshBuilder::append(*chevrons, *sheet(at, n, length, 5.0f));
        arc(s, wall - lip, wall, at, n);
        MeshBuilder::append(*edge, *sheet(at, n, length, 2.0f * kHazardBand));
    }
    paint(piece, "WallChevrons", chevrons, {0.6f, 0.85f, 1.0f, 1.0f}, "arrows");
    paint(piece, "Hazard", edge, kHazard, "stripes");
}

void TrackMarkings::jumpEdges(Object& piece, float width, float height, float length, float gap,
                              float landing, float landingHeight) {
    auto m = std::make_shared<Mesh>();
    const int steps = 6;
    std::vector<glm::vec3> c, n;
    // The take-off's last metre, on its circle (as the piece draws it: a hair's height is 1 cm).
    height = std::max(height, 0.01f);
    // Radius of the circle that starts level at the origin and reaches `height` at `length`. For
    // length 8 and height 2 it is 68 / 4 = 17, and the end angle is asin(8/17), about 28 degrees.
    const float r = (length * length + height * height) / (2.0f * height);
    // One metre of arc is 1 / r radians. A take-off shorter than that is striped from its start.
    const float top = std::asin(std::clamp(length / r, 0.0f, 1.0f)), from = std::max(0.0f, top - 1.0f / r);
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (top - from) * static_cast<float>(i) / steps;
        c.push_back({0.0f, r * (1.0f - std::cos(a)), r * std::sin(a)});
        n.push_back({0.0f, std::cos(a), -std::sin(a)});
    }
    MeshBuilder::append(*m, *strip(c, n, 0, c.size() - 1, width, 2.0f * kHazardBand));
    // The landing's first metre, level at its edge and falling away.
    c.clear();
    n.clear();
    // A short landing is striped over its first quarter at most: 2 metres of landing give 0.5.
    const float z0 = length + gap, span = std::min(1.0f, landing * 0.25f);
    for (int i = 0; i <= steps && landing > 0.0f; ++i) {
        const float t = span / landing * static_cast<float>(i) / steps;
        // The slope of the half cosine below, which drops from landingHeight to 0 over the
        // landing. It is 0 at the edge, so the first normal points straight up.
        const float slope =
            -landingHeight * 0.5f * glm::pi<float>() * std::sin(glm::pi<float>() * t) / landing;
        c.push_back({0.0f, landingHeight * 0.5f * (1.0f + std::cos(glm::pi<float>() * t)), z0 + landing * t});
        n.push_back(glm::normalize(glm::vec3(0.0f, 1.0f, -slope)));
    }
    // Without a landing the loop adds no points, and the take-off's stripe is painted alone.
    if (c.size() >= 2) MeshBuilder::append(*m, *strip(c, n, 0, c.size() - 1, width, 2.0f * kHazardBand));
    paint(piece, "GapEdges", std::move(m), kHazard, "stripes");
}

void TrackMarkings::rampLip(Object& piece, float width, float length, float height) {
    const float slope = std::sqrt(length * length + height * height);
    if (slope <= 0.0f) return;
    // The share of the ramp at which its last metre begins. For length 3 and height 4 the slope is
    // 5 metres and the stripe starts at 0.8, from (y 3.2, z 2.4) to (y 4, z 3). A ramp under a
    // metre is striped whole.
    const float from = std::max(0.0f, 1.0f - 1.0f / slope);
    const glm::vec3 n = glm::normalize(glm::vec3(0.0f, length, -height));
    const std::vector<glm::vec3> c{{0.0f, height * from, length * from}, {0.0f, height, length}}, up(2, n);
    paint(piece, "GapEdges", strip(c, up, 0, 1, width, 2.0f * kHazardBand), kHazard, "stripes");
}

}  // namespace ll
