#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "engine/mesh/MeshBuilder.hpp"
#include "render/MeshClusters.hpp"

namespace ll {
namespace {

using Tri = std::array<uint32_t, 3>;

// A triangle by its corners, turned to start at the smallest index: the same triangle wound the
// same way compares equal, a flipped one does not.
std::vector<Tri> triangles(const std::vector<uint32_t>& idx) {
    std::vector<Tri> out;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        Tri v{idx[t], idx[t + 1], idx[t + 2]};
        std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
        out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<Mesh> road(float length, float bend) {
    std::vector<glm::vec3> centre, up;
    for (float z = 0; z <= length; z += 1.0f) {
        centre.push_back({bend * z * z / length, 0.02f * z, z});
        up.push_back({0, 1, 0});
    }
    return MeshBuilder::sweep(centre, up, 10, 0.5f);
}

TEST(MeshClusters, LongMeshesSplitIntoRunsThatHoldEachTriangleOnce) {
    for (float bend : {0.0f, 0.5f}) {
        auto m = road(400, bend);
        std::vector<uint32_t> idx = m->indices;
        const auto clusters = MeshClusters::build(m->positions, idx);
        ASSERT_GE(clusters.size(), 10u) << bend;
        EXPECT_EQ(triangles(idx), triangles(m->indices)) << bend;
        uint32_t next = 0;
        for (const auto& c : clusters) {
            // Back to back over the whole list, whole triangles each.
            EXPECT_EQ(c.first, next);
            EXPECT_EQ(c.count % 3, 0u);
            next = c.first + c.count;
            // Small enough to leave the rest out, and holding every corner of its run.
            EXPECT_LT(c.radius, MeshClusters::kCellSize * 1.5f);
            for (uint32_t i = c.first; i < c.first + c.count; ++i)
                EXPECT_LE(glm::length(m->positions[idx[i]] - c.center), c.radius + 1e-3f);
        }
        EXPECT_EQ(next, idx.size());
    }
}

TEST(MeshClusters, SmallOrSparseMeshesStayWhole) {
    const struct {
        const char* name;
        std::shared_ptr<Mesh> mesh;
    } cases[] = {
        {"short road", road(60, 0.0f)},
        {"a box", MeshBuilder::box({2, 2, 2})},
        {"a wide ground of two triangles", MeshBuilder::quad(2000, 2000, 4)},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> idx = c.mesh->indices;
        EXPECT_TRUE(MeshClusters::build(c.mesh->positions, idx).empty()) << c.name;
        EXPECT_EQ(idx, c.mesh->indices) << c.name;
    }
}

}  // namespace
}  // namespace ll
