#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace ll {

// Triangles in an object's own space; shared by drawing and by mesh colliders.
struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;
    std::vector<glm::vec4> colors;  // optional, per vertex, times the material's colour
    // Effects rebuild their mesh while it is drawn: such a mesh is dynamic (no crease lines, a
    // streamed upload) and bumps revision after every change so the window uploads it again.
    bool dynamic = false;
    uint32_t revision = 0;
    // Set by an owner that fills the mesh only when something draws it (a headless run never
    // does): whoever reads the triangles for drawing calls it first. The owner clears it when it goes.
    std::function<void()> refresh;
};

}  // namespace ll
