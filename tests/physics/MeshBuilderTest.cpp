#include <gtest/gtest.h>

#include <functional>

#include "engine/mesh/MeshBuilder.hpp"

namespace ll {
namespace {

struct MeshCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
};

class Generated : public ::testing::TestWithParam<MeshCase> {};

// Drawing culls back faces and colliders rely on the normals: every triangle must face the
// way its vertex normals say, and no index may point past the vertices.
TEST_P(Generated, TrianglesFaceTheirNormals) {
    auto m = GetParam().make();
    ASSERT_FALSE(m->indices.empty());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    ASSERT_EQ(m->normals.size(), m->positions.size());
    ASSERT_EQ(m->uvs.size(), m->positions.size());
    int wrong = 0;
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        uint32_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
        ASSERT_LT(std::max({a, b, c}), m->positions.size());
        glm::vec3 n = glm::cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]);
        if (glm::dot(n, m->normals[a] + m->normals[b] + m->normals[c]) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

const MeshCase kMeshes[] = {
    {"Box",
     [] {
         return MeshBuilder::box({2, 3, 4});
     }},
    {"CylinderX", [] { return MeshBuilder::cylinder(0.4f, 0.3f, 12, 0); }},
    {"Sphere", [] { return MeshBuilder::sphere(1.0f); }},
    {"Capsule", [] { return MeshBuilder::capsule(0.5f, 2.0f); }},
    {"Ramp", [] { return MeshBuilder::ramp(10, 20, 4); }},
    {"Loop", [] { return MeshBuilder::loop(20, 10, 12); }},
    {"CurvedRamp", [] { return MeshBuilder::curvedRamp(10, 30, 35); }},
};

INSTANTIATE_TEST_SUITE_P(Shapes, Generated, ::testing::ValuesIn(kMeshes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshBuilder, LoopEntersAndLeavesLevelHeadingForwardOnSeparateLanes) {
    const float r = 20, w = 10, offset = 12;
    auto m = MeshBuilder::loop(r, w, offset, 0.5f, 64);
    // Top surface: the first strip of the sweep, two vertices per ring.
    glm::vec3 entryL = m->positions[0], entryR = m->positions[1];
    glm::vec3 nextL = m->positions[2];
    size_t last = 2 * 64;
    glm::vec3 exitL = m->positions[last], exitR = m->positions[last + 1], beforeL = m->positions[last - 2];
    glm::vec3 entry = (entryL + entryR) * 0.5f, exit = (exitL + exitR) * 0.5f;
    EXPECT_NEAR(glm::length(entry), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(exit, MeshBuilder::loopExit(r, offset)), 0.0f, 1e-3f);
    EXPECT_NEAR(exit.y, 0.0f, 1e-4f);
    EXPECT_GT(exit.x - entry.x, w);  // the lanes do not overlap
    glm::vec3 inDir = glm::normalize(nextL - entryL), outDir = glm::normalize(exitL - beforeL);
    EXPECT_NEAR(inDir.x, 0.0f, 1e-3f);
    EXPECT_NEAR(outDir.x, 0.0f, 1e-3f);
    EXPECT_GT(inDir.z, 0.99f);
    EXPECT_GT(outDir.z, 0.99f);
    float top = 0;
    for (auto& p : m->positions) top = std::max(top, p.y);
    EXPECT_NEAR(top, 2 * r, 0.6f);
}

}  // namespace
}  // namespace ll
