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
    // Only ever drawn (paint, kerbs, merged scenery): the window frees the arrays once the mesh
    // is on the GPU and draws it from there. Colliders take such a mesh for none at all, with a
    // window or without, so a collider given one wrongly behaves the same in headless tests.
    bool drawOnly = false;
    // Set by an owner that fills the mesh only when something draws it (a headless run never
    // does): whoever reads the triangles for drawing calls it first. The owner clears it when it goes.
    std::function<void()> refresh;

    // Empties every array but keeps its room, for a mesh refilled again and again.
    void clearTriangles() {
        positions.clear();
        normals.clear();
        uvs.clear();
        colors.clear();
        indices.clear();
    }
    // Empties every array and gives its memory back.
    void freeTriangles() {
        std::vector<glm::vec3>().swap(positions);
        std::vector<glm::vec3>().swap(normals);
        std::vector<glm::vec2>().swap(uvs);
        std::vector<uint32_t>().swap(indices);
        std::vector<glm::vec4>().swap(colors);
    }
};

}  // namespace ll
