#include "game/gameplay/TrackMarkings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.hpp"
#include "engine/mesh/MeshBuilder.hpp"
#include "engine/mesh/MeshRenderer.hpp"

namespace ll {

namespace {

constexpr float kLift = 0.03f;  // as the flat road's painted top
constexpr float kKerbBlock = 2.0f;

struct Frame {
    glm::vec3 at, normal, tangent, lateral;
};

// The path at arc length s, between its points.
Frame frameAt(const std::vector<glm::vec3>& c, const std::vector<glm::vec3>& n,
              const std::vector<float>& along, float s) {
    const size_t count = std::min(c.size(), n.size());
    size_t i = 0;
    while (i + 2 < count && along[i + 1] < s) ++i;
    const float span = std::max(along[i + 1] - along[i], 1e-5f);
    const float f = std::clamp((s - along[i]) / span, 0.0f, 1.0f);
    Frame fr;
    fr.at = glm::mix(c[i], c[i + 1], f);
    fr.normal = glm::normalize(glm::mix(n[i], n[i + 1], f));
    fr.tangent = glm::normalize(c[i + 1] - c[i]);
    fr.lateral = glm::normalize(glm::cross(fr.normal, fr.tangent));
    return fr;
}

std::vector<float> arcLengths(const std::vector<glm::vec3>& c) {
    std::vector<float> along(c.size(), 0.0f);
    for (size_t i = 1; i < c.size(); ++i) along[i] = along[i - 1] + glm::distance(c[i], c[i - 1]);
    return along;
}

void paint(Object& piece, const char* name, std::shared_ptr<Mesh> mesh, glm::vec4 colour,
           const char* texture) {
    auto& r = MeshRenderer::addPart(piece, name, std::move(mesh), glm::vec3(0.0f), colour);
    r.texture = texture;
    r.castShadows = false;
    r.edges = false;
}

}  // namespace

std::shared_ptr<Mesh> TrackMarkings::strip(const std::vector<glm::vec3>& centre,
                                           const std::vector<glm::vec3>& normal, size_t from, size_t to,
                                           float width, float repeat) {
    auto m = std::make_shared<Mesh>();
    const size_t count = std::min(centre.size(), normal.size());
    to = std::min(to, count > 0 ? count - 1 : 0);
    if (count < 2 || from >= to) return m;
    const float hw = width * 0.5f;
    float along = 0.0f;
    for (size_t i = from; i <= to; ++i) {
        const glm::vec3 t = glm::normalize(centre[std::min(i + 1, count - 1)] - centre[i > 0 ? i - 1 : 0]);
        const glm::vec3 lat = glm::normalize(glm::cross(normal[i], t));
        if (i > from) along += glm::distance(centre[i], centre[i - 1]);
        const glm::vec3 up = centre[i] + normal[i] * kLift;
        for (float side : {-1.0f, 1.0f}) {
            m->positions.push_back(up + lat * (side * hw));
            m->normals.push_back(normal[i]);
            m->uvs.push_back({side < 0 ? 0.0f : 1.0f, along / repeat});
        }
    }
    for (uint32_t k = 0; k + 1 < static_cast<uint32_t>(to - from + 1); ++k) {
        const uint32_t a = 2 * k;
        // Counter-clockwise seen from above the road (lateral = normal x tangent points right).
        m->indices.insert(m->indices.end(), {a, a + 3, a + 1, a, a + 2, a + 3});
    }
    return m;
}

std::shared_ptr<Mesh> TrackMarkings::kerbs(const std::vector<glm::vec3>& centre,
                                           const std::vector<glm::vec3>& normal, float width, bool odd) {
    auto m = std::make_shared<Mesh>();
    if (std::min(centre.size(), normal.size()) < 2) return m;
    const std::vector<float> along = arcLengths(centre);
    const float total = along.back();
    const int n = std::max(1, static_cast<int>(total / kKerbBlock));
    const float step = total / static_cast<float>(n);
    auto block = MeshBuilder::box({0.7f, 0.08f, step});
    for (int i = 0; i < n; ++i) {
        if ((i % 2 == 1) != odd) continue;
        const Frame f = frameAt(centre, normal, along, step * (static_cast<float>(i) + 0.5f));
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 at = f.at + f.lateral * (side * (width * 0.5f - 0.35f)) + f.normal * 0.04f;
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
    paint(piece, "RoadTop", strip(centre, normal, 0, std::min(chevronsFrom, last - 1), painted, 8.0f),
          glm::vec4(1.0f), "road");
    if (chevronsFrom + 1 < last)
        paint(piece, "Chevrons", strip(centre, normal, chevronsFrom, last - 1, painted, 4.0f),
              {1.0f, 0.82f, 0.12f, 1.0f}, "arrows");
    if (!withKerbs) return;
    paint(piece, "KerbRed", kerbs(centre, normal, width, false), {0.85f, 0.12f, 0.1f, 1}, "");
    paint(piece, "KerbWhite", kerbs(centre, normal, width, true), {0.95f, 0.95f, 0.95f, 1}, "");
}

}  // namespace ll
