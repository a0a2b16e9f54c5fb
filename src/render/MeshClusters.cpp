/*
 * Sorts the triangles of a large mesh by the grid cell of their centroid and fits a bounding
 * sphere to each resulting run, so runs can be culled on their own. The new order is built in a
 * separate array that replaces idx at the very end: a caller that gets an empty result still holds
 * its list as it was.
 */
#include "render/MeshClusters.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ll {

std::vector<MeshClusters::Cluster> MeshClusters::build(const std::vector<glm::vec3>& positions,
                                                       std::vector<uint32_t>& idx) {
    const size_t tris = idx.size() / 3;
    if (tris < kLeastTriangles || positions.empty()) return {};
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (uint32_t i : idx) lo = glm::min(lo, positions[i]), hi = glm::max(hi, positions[i]);
    if (glm::length(hi - lo) * 0.5f < kLeastRadius) return {};

    // Each triangle goes to the cell of its centroid; a stable sort keeps a cell's triangles in
    // their old order (strips stay strips for the vertex cache).
    std::vector<std::pair<std::array<int, 3>, uint32_t>> order(tris);
    for (size_t t = 0; t < tris; ++t) {
        const glm::vec3 c =
            (positions[idx[3 * t]] + positions[idx[3 * t + 1]] + positions[idx[3 * t + 2]]) / 3.0f;
        // Measuring from lo keeps cell numbers from going negative: with lo.x = -10, a centroid at
        // x = 25 gives floor(35 / 30) = 1.
        const glm::vec3 cell = glm::floor((c - lo) / kCellSize);
        order[t] = {{static_cast<int>(cell.x), static_cast<int>(cell.y), static_cast<int>(cell.z)},
                    static_cast<uint32_t>(t)};
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> sorted;
    sorted.reserve(idx.size());
    std::vector<Cluster> out;
    for (size_t k = 0; k < order.size();) {
        size_t end = k;
        Cluster c;
        c.first = static_cast<uint32_t>(sorted.size());
        glm::vec3 clo(INFINITY), chi(-INFINITY);
        for (; end < order.size() && order[end].first == order[k].first; ++end)
            for (int v = 0; v < 3; ++v) {
                const uint32_t i = idx[3 * order[end].second + static_cast<size_t>(v)];
                sorted.push_back(i);
                clo = glm::min(clo, positions[i]), chi = glm::max(chi, positions[i]);
            }
        c.count = static_cast<uint32_t>(sorted.size()) - c.first;
        c.center = (clo + chi) * 0.5f;
        // The sphere sits at the middle of the run's box but reaches just to its farthest vertex,
        // which is never more than half the box's diagonal.
        for (size_t s = c.first; s < sorted.size(); ++s)
            c.radius = std::max(c.radius, glm::length(positions[sorted[s]] - c.center));
        out.push_back(c);
        k = end;
    }
    // A single run would be culled exactly like the whole mesh, so it is not worth reordering for.
    if (out.size() < 2) return {};
    idx = std::move(sorted);
    return out;
}

}  // namespace ll
