#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace ll {

// Triangles in an object's own space; shared by drawing and by mesh colliders.
struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;
};

}  // namespace ll
