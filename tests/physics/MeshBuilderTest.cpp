/*
 * Checks the generated meshes as data, without drawing or physics. One table runs shapes through a
 * winding and index check, a second one pairs sound and deliberately damaged meshes with the
 * answer isClosed must give, and a last test measures where the loop piece starts, ends and peaks.
 * The loop test relies on the order in which the sweep lays out its vertices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/mesh/MeshBuilder.hpp"

namespace ll {
namespace {

struct MeshCase {
    const char* name;
    // A function and not a finished mesh, so the shape is built inside the test that checks it.
    std::function<std::shared_ptr<Mesh>()> make;
};

class Generated : public ::testing::TestWithParam<MeshCase> {};

// Drawing culls back faces and colliders rely on the normals: every triangle must face the
// way its vertex normals say, and no index may point past the vertices.
TEST_P(Generated, TrianglesFaceTheirNormals) {
    auto m = GetParam().make();
    ASSERT_FALSE(m->indices.empty());
    // The loop below reads indices in threes, so a leftover one or two would be read past the end.
    ASSERT_EQ(m->indices.size() % 3, 0u);
    ASSERT_EQ(m->normals.size(), m->positions.size());
    ASSERT_EQ(m->uvs.size(), m->positions.size());
    int wrong = 0;
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        uint32_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
        // Must come before the positions are read, since a bad index would reach outside the
        // array. A failure leaves the test at once.
        ASSERT_LT(std::max({a, b, c}), m->positions.size());
        // The cross product points to the side from which a, b, c run counter-clockwise: (0,0,0),
        // (1,0,0), (0,1,0) gives (0,0,1). A triangle without area gives zero and is counted as
        // wrong too.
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

// The window skips the back faces of closed meshes: a mesh called closed that is not would
// show holes, so every way of getting it wrong is in the table.
TEST(MeshBuilder, ClosedOnlyWhenEveryEdgeIsRunBothWays) {
    auto dropped = MeshBuilder::box({1, 1, 1});
    // Removes the last triangle, so its edges are left with a neighbour on one side only.
    dropped->indices.resize(dropped->indices.size() - 3);
    auto turned = MeshBuilder::box({1, 1, 1});
    // Reverses the first triangle, so its edges run the same way as those of its neighbours
    // instead of against them.
    std::swap(turned->indices[1], turned->indices[2]);
    auto mirrored = std::make_shared<Mesh>();
    // The x scale of -1 in the second append mirrors the box, which turns its triangles inside out
    // unless append reverses their order. The result is expected to count as closed.
    MeshBuilder::append(*mirrored, *MeshBuilder::cone(1, 2), glm::mat4(1.0f));
    MeshBuilder::append(*mirrored, *MeshBuilder::box({1, 2, 3}),
                        glm::scale(glm::translate(glm::mat4(1.0f), {5, 0, 0}), {-1, 2, 1}));
    // With every triangle reversed, each edge is still run both ways. Pairing edges is therefore
    // not enough to get the expected false; the direction the surface faces must count as well.
    auto inverted = MeshBuilder::box({1, 1, 1});
    for (size_t i = 0; i < inverted->indices.size(); i += 3)
        std::swap(inverted->indices[i + 1], inverted->indices[i + 2]);
    auto pastEnd = MeshBuilder::box({1, 1, 1});
    pastEnd->indices.back() = 999;
    const std::vector<glm::vec3> line = {{0, 0, 0}, {0, 1, 10}, {3, 2, 20}}, up(3, glm::vec3(0, 1, 0));
    const struct {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        bool closed;
    } cases[] = {
        {"box", MeshBuilder::box({2, 3, 4}), true},
        {"cylinder", MeshBuilder::cylinder(0.4f, 0.3f, 12, 0), true},
        {"sphere", MeshBuilder::sphere(1.0f), true},
        {"capsule", MeshBuilder::capsule(0.5f, 2.0f), true},
        {"cone", MeshBuilder::cone(1.0f, 3.0f), true},
        {"ramp", MeshBuilder::ramp(10, 20, 4), true},
        {"curved ramp", MeshBuilder::curvedRamp(10, 30, 35), true},
        {"sweep", MeshBuilder::sweep(line, up, 8, 0.5f), true},
        {"mirrored parts", mirrored, true},
        {"flat quad", MeshBuilder::quad(4, 4, 1), false},
        // Its sides meet the one-piece bottom in T-junctions: left drawn from both sides.
        {"solid profile", MeshBuilder::solidProfile(6, {{0, 0}, {4, 1}, {8, 3}}, -1), false},
        {"loop with open rails", MeshBuilder::loop(20, 10, 12), false},
        {"box short of a triangle", dropped, false},
        {"box with a triangle turned", turned, false},
        {"box turned inside out", inverted, false},
        {"index past the vertices", pastEnd, false},
        {"empty", std::make_shared<Mesh>(), false},
    };
    // EXPECT lets the remaining rows run after a failure, and the name tells which one failed.
    for (const auto& c : cases) EXPECT_EQ(MeshBuilder::isClosed(*c.mesh), c.closed) << c.name;
}

TEST(MeshBuilder, LoopEntersAndLeavesLevelHeadingForwardOnSeparateLanes) {
    const float r = 20, w = 10, offset = 12;
    auto m = MeshBuilder::loop(r, w, offset, 0.5f, 64);
    // Top surface: the first strip of the sweep, two vertices per ring.
    glm::vec3 entryL = m->positions[0], entryR = m->positions[1];
    glm::vec3 nextL = m->positions[2];
    // 64 segments make 65 rings, 0 to 64. At two vertices a ring the last one starts at 128, so
    // the exit is vertices 128 and 129, and 126 is the left vertex of the ring before.
    size_t last = 2 * 64;
    glm::vec3 exitL = m->positions[last], exitR = m->positions[last + 1], beforeL = m->positions[last - 2];
    glm::vec3 entry = (entryL + entryR) * 0.5f, exit = (exitL + exitR) * 0.5f;
    EXPECT_NEAR(glm::length(entry), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(exit, MeshBuilder::loopExit(r, offset)), 0.0f, 1e-3f);
    EXPECT_NEAR(exit.y, 0.0f, 1e-4f);
    // Both lanes are w wide, so their centres must be more than 10 apart to leave a gap; the
    // offset is 12.
    EXPECT_GT(exit.x - entry.x, w);  // the lanes do not overlap
    glm::vec3 inDir = glm::normalize(nextL - entryL), outDir = glm::normalize(exitL - beforeL);
    EXPECT_NEAR(inDir.x, 0.0f, 1e-3f);
    EXPECT_NEAR(outDir.x, 0.0f, 1e-3f);
    EXPECT_GT(inDir.z, 0.99f);
    EXPECT_GT(outDir.z, 0.99f);
    float top = 0;
    for (auto& p : m->positions) top = std::max(top, p.y);
    // The maximum runs over all vertices, not just the driven strip, hence the tolerance around
    // 40.
    EXPECT_NEAR(top, 2 * r, 0.6f);
}

}  // namespace
}  // namespace ll
