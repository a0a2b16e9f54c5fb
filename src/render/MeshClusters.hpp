#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace ll {

// A long mesh (a curved road, its rails and paint) split by place into runs of its triangle
// list, each with its own bounding sphere, so a view that sees a little of it draws only that.
class MeshClusters {
  public:
    struct Cluster {
        uint32_t first = 0, count = 0;  // a run of the index list, in indices
        glm::vec3 center{0.0f};
        float radius = 0;
    };
    // Meshes whose triangles all lie within this of their centre stay whole.
    static constexpr float kLeastRadius = 40.0f;
    static constexpr float kCellSize = 30.0f;  // metres of a cluster's cell
    static constexpr size_t kLeastTriangles = 256;

    // Reorders the triangles of idx (three indices each) into runs by cell; returns the runs in
    // list order, none when the mesh is small enough to stay whole. The same triangles remain,
    // each wound as before.
    static std::vector<Cluster> build(const std::vector<glm::vec3>& positions, std::vector<uint32_t>& idx);
};

}  // namespace ll
